#pragma once

#include "picture/metafile/gdi_player.h"
#include "picture/metafile/wmf_record.h"

#include <optional>
#include <vector>

// The Windows-metafile records the player draws, each read into a struct with named fields.
// Every field's word index is written once, in wmf_records.cpp.
namespace lumadesk::wmf {

enum class Function : quint16 {
    Eof = 0x0000,
    SaveDc = 0x001E,
    RealizePalette = 0x0035,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

// Records of one signed word (modes, RestoreDC's level) or one unsigned word (alignment
// flags, object slots).
int ReadValue(const WmfRecord& record);
quint16 ReadFlags(const WmfRecord& record);
quint16 ReadSlot(const WmfRecord& record);
QColor ReadColour(const WmfRecord& record);
QPointF ReadPoint(const WmfRecord& record);
QSizeF ReadExtent(const WmfRecord& record);
QRectF ReadBox(const WmfRecord& record);

struct MetaScaleExtent {
    int xNum, xDenom, yNum, yDenom;
};
MetaScaleExtent ReadScaleExtent(const WmfRecord& record);

struct MetaSetPixel {
    QPointF point;
    QColor colour;
};
MetaSetPixel ReadSetPixel(const WmfRecord& record);

struct MetaRoundRect {
    QRectF box;
    QSizeF corner;
};
MetaRoundRect ReadRoundRect(const WmfRecord& record);

// Arc, Chord and Pie.
struct MetaArc {
    QRectF box;
    QPointF start;
    QPointF end;
};
MetaArc ReadArc(const WmfRecord& record);

QPolygonF ReadPoly(const WmfRecord& record);
std::vector<QPolygonF> ReadPolyPolygon(const WmfRecord& record);

// Objects: each goes to the lowest free slot.
GdiPen ReadCreatePen(const WmfRecord& record);
GdiBrush ReadCreateBrush(const WmfRecord& record);
GdiBrush ReadDibCreatePatternBrush(const WmfRecord& record);
GdiFont ReadCreateFont(const WmfRecord& record);
GdiRegion ReadCreateRegion(const WmfRecord& record);

// The region records name a region object, and a brush object where they fill or frame.
struct MetaRegion {
    quint16 region;
    quint16 brush = 0;
    QSizeF frame; // FrameRegion's stroke width and height
};
MetaRegion ReadFillRegion(const WmfRecord& record);
MetaRegion ReadFrameRegion(const WmfRecord& record);
MetaRegion ReadPaintOrInvertRegion(const WmfRecord& record);

// Text: the bytes are decoded in the selected font's character set.
GdiText ReadTextOut(const WmfRecord& record, int charset);
GdiText ReadExtTextOut(const WmfRecord& record, int charset);

// Blits: a pattern blit (no source), the DIB blits and SetDIBitsToDevice.
GdiBlit ReadPatBlt(const WmfRecord& record);
GdiBlit ReadDibBitBlt(const WmfRecord& record);
GdiBlit ReadDibStretchBlt(const WmfRecord& record);
GdiBlit ReadStretchDib(const WmfRecord& record);
// Nothing when the DIB is unreadable: the record draws nothing then.
std::optional<GdiBlit> ReadSetDibToDev(const WmfRecord& record);

} // namespace lumadesk::wmf
