// Field offsets of the enhanced-metafile records; each record starts with its type (0) and
// size (4), so the first field is at 8.
#include "picture/metafile/emf_records.h"

#include <algorithm>
#include <climits>

namespace lumadesk::emf {
namespace {

// Region data (RGNDATA) at `at`: a header of 32 bytes with the count at 8, then rectangles.
std::optional<GdiRegion> RegionAt(const EmfRecord& record, qsizetype at) {
    if (!record.bytes().has(at, 32)) {
        return std::nullopt;
    }
    const qsizetype count = std::min<qsizetype>(record.u32(at + 8), (record.size() - at - 32) / 16);
    GdiRegion region;
    region.device = true;
    region.rects.reserve(std::max<qsizetype>(count, 0));
    for (qsizetype i = 0; i < count; ++i) {
        const QRectF rect = record.rect(at + 32 + i * 16);
        // Exclusive edges to QRect's inclusive ones, in doubles: INT_MIN - 1 overflows.
        const auto last = [](double edge) { return int(std::max(edge - 1, double(INT_MIN))); };
        region.rects.push_back(QRect(QPoint(int(rect.left()), int(rect.top())),
                                     QPoint(last(rect.right()), last(rect.bottom()))));
    }
    return region;
}

} // namespace

qint32 ReadValue(const EmfRecord& record) {
    return record.i32(8);
}
QColor ReadColour(const EmfRecord& record) {
    return ColourRef(record.u32(8));
}
QPointF ReadPoint(const EmfRecord& record) {
    return record.point(8);
}
QSizeF ReadExtent(const EmfRecord& record) {
    return record.extent(8);
}
QRectF ReadBox(const EmfRecord& record) {
    return record.rect(8);
}
quint32 ReadHandle(const EmfRecord& record) {
    return record.u32(8);
}

EmrScaleExtent ReadScaleExtent(const EmfRecord& record) {
    return {record.i32(8), record.i32(12), record.i32(16), record.i32(20)};
}

QTransform ReadSetWorldTransform(const EmfRecord& record) {
    return record.xform(8);
}

EmrModifyWorldTransform ReadModifyWorldTransform(const EmfRecord& record) {
    return {record.xform(8), WorldTransformMode(record.i32(32))};
}

EmrSetPixel ReadSetPixel(const EmfRecord& record) {
    return {record.point(8), ColourRef(record.u32(16))};
}

EmrAngleArc ReadAngleArc(const EmfRecord& record) {
    return {record.point(8), record.u32(16), record.f32(20), record.f32(24)};
}

EmrArc ReadArc(const EmfRecord& record) {
    return {record.rect(8), record.point(24), record.point(32)};
}

EmrRoundRect ReadRoundRect(const EmfRecord& record) {
    return {record.rect(8), record.extent(24)};
}

// Bounds at 8, point count at 24, points from 28.
QPolygonF ReadPoly(const EmfRecord& record, bool shortPoints) {
    return record.points(28, record.u32(24), shortPoints);
}

// Bounds at 8, polygon count at 24, point total at 28, counts from 32, then the points.
std::vector<QPolygonF> ReadPolyPoly(const EmfRecord& record, bool shortPoints) {
    const qsizetype polygons = std::min<qsizetype>(record.u32(24), (record.size() - 32) / 4);
    std::vector<QPolygonF> result;
    qsizetype at = 32 + std::max<qsizetype>(polygons, 0) * 4;
    const qsizetype pointSize = shortPoints ? 4 : 8;
    for (qsizetype i = 0; i < polygons && at < record.size(); ++i) {
        const qsizetype count = record.u32(32 + i * 4);
        result.push_back(record.points(at, count, shortPoints));
        at += std::min<qsizetype>(count, record.size()) * pointSize;
    }
    return result;
}

// Bounds at 8, count at 24, points from 28, then one type byte per point.
EmrPolyDraw ReadPolyDraw(const EmfRecord& record, bool shortPoints) {
    const qsizetype count = std::min<qsizetype>(record.u32(24), record.size());
    EmrPolyDraw draw{record.points(28, count, shortPoints), {}};
    const qsizetype typesAt = 28 + draw.points.size() * (shortPoints ? 4 : 8);
    for (qsizetype i = 0; i < draw.points.size(); ++i) {
        draw.types.push_back(record.u8(typesAt + i));
    }
    return draw;
}

// Handle at 8; LOGPEN at 12: style, width (x at 16), colour at 24.
EmrCreate<GdiPen> ReadCreatePen(const EmfRecord& record) {
    return {record.u32(8),
            GdiPen{record.i32(12), double(record.i32(16)), ColourRef(record.u32(24))}};
}

// Handle at 8, bitmap offsets 12-27; LOGPEN32 at 28: style, width, brush style, colour at 40.
EmrCreate<GdiPen> ReadExtCreatePen(const EmfRecord& record) {
    return {record.u32(8),
            GdiPen{record.i32(28), double(record.u32(32)), ColourRef(record.u32(40))}};
}

// Handle at 8; LOGBRUSH at 12: style, colour, hatch.
EmrCreate<GdiBrush> ReadCreateBrushIndirect(const EmfRecord& record) {
    return {record.u32(8), GdiBrush{BrushStyle(record.i32(12)),
                                    ColourRef(record.u32(16)),
                                    HatchStyle(record.i32(20)),
                                    {}}};
}

// Handle at 8, usage at 12, bitmap offsets from 16.
EmrCreate<GdiBrush> ReadCreatePatternBrush(const EmfRecord& record) {
    return {record.u32(8), GdiBrush{BrushStyle::Pattern, Qt::black, {}, record.dib(16)}};
}

// As a pattern brush, but its bits paint in the text colour (0) and background colour (1).
EmrCreate<GdiBrush> ReadCreateMonoBrush(const EmfRecord& record) {
    return {
        record.u32(8),
        GdiBrush{
            BrushStyle::Pattern, Qt::black, {}, record.dib(16, DibReading::MonochromeBits), true}};
}

// Handle at 8; LOGFONTW at 12: height, width, escapement (20), orientation, weight (28),
// italic, underline, strike-out and charset bytes (32-35), then the face name at 40.
EmrCreate<GdiFont> ReadExtCreateFont(const EmfRecord& record) {
    GdiFont font;
    font.height = record.i32(12);
    font.escapement = record.i32(20);
    font.weight = record.i32(28);
    font.italic = record.u8(32) != 0;
    font.underline = record.u8(33) != 0;
    font.strikeOut = record.u8(34) != 0;
    font.charset = record.u8(35, 1);
    for (qsizetype i = 0; i < 32; ++i) {
        const quint16 unit = record.u16(40 + i * 2);
        if (unit == 0) {
            break;
        }
        font.face.append(QChar(unit));
    }
    return {record.u32(8), font};
}

// Bounds at 8, data size at 24, brush at 28, region data at 32.
EmrRegion ReadFillRgn(const EmfRecord& record) {
    return {RegionAt(record, 32), record.u32(28), {}};
}

// As FillRgn, with the frame's width and height at 32 and the region data at 40.
EmrRegion ReadFrameRgn(const EmfRecord& record) {
    return {RegionAt(record, 40), record.u32(28), QSizeF(record.i32(32), record.i32(36))};
}

// Bounds at 8, data size at 24, region data at 28.
EmrRegion ReadPaintOrInvertRgn(const EmfRecord& record) {
    return {RegionAt(record, 28), 0, {}};
}

// Data size at 8, mode at 12, region data at 16.
EmrExtSelectClipRgn ReadExtSelectClipRgn(const EmfRecord& record) {
    return {record.u32(8) == 0 ? std::nullopt : RegionAt(record, 16), RegionModeOf(record.i32(12))};
}

} // namespace lumadesk::emf
