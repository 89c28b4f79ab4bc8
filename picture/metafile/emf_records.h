#pragma once

#include "picture/metafile/emf_record.h"
#include "picture/metafile/gdi_player.h"

#include <optional>
#include <vector>

// The enhanced-metafile records the player draws, each read into a struct with named fields.
// Every field's offset is written once, in emf_records.cpp.
namespace lumadesk::emf {

enum class RecordType : quint32 {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetPixelV = 15,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetRop2 = 20,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    SelectClipPath = 67,
    AbortPath = 68,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    MaskBlt = 78,
    PlgBlt = 79,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    PolyTextOutA = 96,
    PolyTextOutW = 97,
    SmallTextOut = 108,
    AlphaBlend = 114,
    TransparentBlt = 116,
    GradientFill = 118,
};

// Records of one 32-bit field: a mode, alignment flags, or RestoreDC's relative level.
qint32 ReadValue(const EmfRecord& record);
QColor ReadColour(const EmfRecord& record);
QPointF ReadPoint(const EmfRecord& record);
QSizeF ReadExtent(const EmfRecord& record);
QRectF ReadBox(const EmfRecord& record);
// SelectObject and DeleteObject.
quint32 ReadHandle(const EmfRecord& record);

struct EmrScaleExtent {
    qint32 xNum, xDenom, yNum, yDenom;
};
EmrScaleExtent ReadScaleExtent(const EmfRecord& record);

QTransform ReadSetWorldTransform(const EmfRecord& record);
struct EmrModifyWorldTransform {
    QTransform xform;
    WorldTransformMode mode;
};
EmrModifyWorldTransform ReadModifyWorldTransform(const EmfRecord& record);

struct EmrSetPixel {
    QPointF point;
    QColor colour;
};
EmrSetPixel ReadSetPixel(const EmfRecord& record);

struct EmrAngleArc {
    QPointF centre;
    quint32 radius;
    double startAngle;
    double sweepAngle;
};
EmrAngleArc ReadAngleArc(const EmfRecord& record);

// Arc, Chord, Pie and ArcTo.
struct EmrArc {
    QRectF box;
    QPointF start;
    QPointF end;
};
EmrArc ReadArc(const EmfRecord& record);

struct EmrRoundRect {
    QRectF box;
    QSizeF corner;
};
EmrRoundRect ReadRoundRect(const EmfRecord& record);

// The point lists: 32-bit points, or 16-bit ones in the records named ...16.
QPolygonF ReadPoly(const EmfRecord& record, bool shortPoints);
std::vector<QPolygonF> ReadPolyPoly(const EmfRecord& record, bool shortPoints);
struct EmrPolyDraw {
    QPolygonF points;
    std::vector<quint8> types;
};
EmrPolyDraw ReadPolyDraw(const EmfRecord& record, bool shortPoints);

// Object creation: the slot, then the object.
template <typename Object> struct EmrCreate {
    quint32 handle;
    Object object;
};
EmrCreate<GdiPen> ReadCreatePen(const EmfRecord& record);
EmrCreate<GdiPen> ReadExtCreatePen(const EmfRecord& record);
EmrCreate<GdiBrush> ReadCreateBrushIndirect(const EmfRecord& record);
// CreateDibPatternBrushPt: a pattern brush of the record's bitmap; CreateMonoBrush: the same in
// the text and background colours.
EmrCreate<GdiBrush> ReadCreatePatternBrush(const EmfRecord& record);
EmrCreate<GdiBrush> ReadCreateMonoBrush(const EmfRecord& record);
EmrCreate<GdiFont> ReadExtCreateFont(const EmfRecord& record);

// Regions given in the record (device units), with the brush handle where the record
// names one; a region too short for its header reads as nothing.
struct EmrRegion {
    std::optional<GdiRegion> region;
    quint32 brush = 0;
    QSizeF frame; // FrameRgn's stroke width and height
};
EmrRegion ReadFillRgn(const EmfRecord& record);
EmrRegion ReadFrameRgn(const EmfRecord& record);
EmrRegion ReadPaintOrInvertRgn(const EmfRecord& record);
struct EmrExtSelectClipRgn {
    std::optional<GdiRegion> region; // none: RGN_COPY of no region takes the clip away
    RegionMode mode;
};
EmrExtSelectClipRgn ReadExtSelectClipRgn(const EmfRecord& record);

// Text: single-byte text is decoded in the selected font's character set.
GdiText ReadExtTextOut(const EmfRecord& record, bool wide, int charset);
std::vector<GdiText> ReadPolyTextOut(const EmfRecord& record, bool wide, int charset);
GdiText ReadSmallTextOut(const EmfRecord& record, int charset);

// Blits.
GdiBlit ReadBitBlt(const EmfRecord& record);
GdiBlit ReadStretchBlt(const EmfRecord& record);
struct EmrMaskBlt {
    GdiBlit blit;
    QImage mask;
    QPoint maskOrigin;
};
EmrMaskBlt ReadMaskBlt(const EmfRecord& record);
struct EmrPlgBlt {
    QPointF upperLeft, upperRight, lowerLeft; // where the source's corners go
    QRectF from;
    QImage source;
};
EmrPlgBlt ReadPlgBlt(const EmfRecord& record);
struct EmrSetDiBitsToDevice {
    QPointF destination;
    QRectF from; // rows counted from the bitmap's bottom
    QImage source;
};
EmrSetDiBitsToDevice ReadSetDiBitsToDevice(const EmfRecord& record);
GdiBlit ReadStretchDiBits(const EmfRecord& record);
struct EmrTransparentBlt {
    GdiBlit blit;
    QColor transparent;
};
EmrTransparentBlt ReadTransparentBlt(const EmfRecord& record);
struct EmrAlphaBlend {
    GdiBlit blit;
    int constantAlpha;
};
EmrAlphaBlend ReadAlphaBlend(const EmfRecord& record);

struct EmrGradientFill {
    struct Vertex {
        QPointF point;
        QColor colour;
    };
    GradientMode mode;
    std::vector<Vertex> vertices;
    // Vertex indices, unchecked: three per triangle, or two (corners) per rectangle.
    std::vector<std::array<quint32, 3>> triangles;
    std::vector<std::array<quint32, 2>> rects;
};
EmrGradientFill ReadGradientFill(const EmfRecord& record);

} // namespace lumadesk::emf
