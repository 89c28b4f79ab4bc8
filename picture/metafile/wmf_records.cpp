// Word indices of the Windows-metafile records' parameters. Coordinates are stored y first,
// and records list their parameters last to first.
#include "picture/metafile/wmf_records.h"

namespace lumadesk::wmf {

int ReadValue(const WmfRecord& record) {
    return record.word(0);
}
quint16 ReadFlags(const WmfRecord& record) {
    return record.uword(0);
}
quint16 ReadSlot(const WmfRecord& record) {
    return record.uword(0);
}
QColor ReadColour(const WmfRecord& record) {
    return ColourRef(record.dword(0));
}
QPointF ReadPoint(const WmfRecord& record) {
    return record.point(0);
}
QSizeF ReadExtent(const WmfRecord& record) {
    return QSizeF(record.word(1), record.word(0));
}
QRectF ReadBox(const WmfRecord& record) {
    return record.rect(0);
}

MetaScaleExtent ReadScaleExtent(const WmfRecord& record) {
    return {record.word(3), record.word(2), record.word(1), record.word(0)};
}

MetaSetPixel ReadSetPixel(const WmfRecord& record) {
    return {record.point(2), ColourRef(record.dword(0))};
}

MetaRoundRect ReadRoundRect(const WmfRecord& record) {
    return {record.rect(2), QSizeF(record.word(1), record.word(0))};
}

MetaArc ReadArc(const WmfRecord& record) {
    return {record.rect(4), record.point(2), record.point(0)};
}

// Point count, then the points.
QPolygonF ReadPoly(const WmfRecord& record) {
    return record.points(2, record.uword(0));
}

// Polygon count, each polygon's point count, then all the points.
std::vector<QPolygonF> ReadPolyPolygon(const WmfRecord& record) {
    const int count = record.uword(0);
    std::vector<QPolygonF> polygons;
    qsizetype at = 2 + qsizetype{count} * 2;
    for (int i = 0; i < count && record.params().has(at, 0); ++i) {
        const qsizetype points = record.uword(1 + i);
        polygons.push_back(record.points(at, points));
        at += points * 4;
    }
    return polygons;
}

// LOGPEN16: style, width (x, y), colour.
GdiPen ReadCreatePen(const WmfRecord& record) {
    return GdiPen{record.uword(0), static_cast<double>(record.word(1)), ColourRef(record.dword(3))};
}

// LOGBRUSH16: style, colour, hatch.
GdiBrush ReadCreateBrush(const WmfRecord& record) {
    return GdiBrush{
        BrushStyle(record.uword(0)), ColourRef(record.dword(1)), HatchStyle(record.uword(3)), {}};
}

// Style and colour usage, then a packed DIB.
GdiBrush ReadDibCreatePatternBrush(const WmfRecord& record) {
    return GdiBrush{BrushStyle::Pattern, Qt::black, {}, record.packedDib(4).value_or(QImage())};
}

// LOGFONT16: height, width, escapement (2), orientation, weight (4), then italic, underline,
// strike-out and charset bytes (bytes 10-13), four more bytes, the face name at byte 18.
GdiFont ReadCreateFont(const WmfRecord& record) {
    GdiFont font;
    font.height = record.word(0);
    font.escapement = record.word(2);
    font.weight = record.word(4);
    const ByteReader& params = record.params();
    font.italic = params.read<quint8>(10).value_or(0) != 0;
    font.underline = params.read<quint8>(11).value_or(0) != 0;
    font.strikeOut = params.read<quint8>(12).value_or(0) != 0;
    font.charset = params.read<quint8>(13).value_or(1);
    const QByteArray face = params.bytes(18, 32);
    font.face =
        QString::fromLatin1(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
    return font;
}

// A region object: an object header, the scan count at word 5, bounds at 7-10, then from
// word 11 the scans (count, top, bottom, count/2 x-pairs, count again).
GdiRegion ReadCreateRegion(const WmfRecord& record) {
    GdiRegion region;
    const int scans = record.uword(5);
    qsizetype word = 11;
    for (int scan = 0; scan < scans && record.hasWords(word + 3); ++scan) {
        const int count = record.uword(int(word));
        const int top = record.word(int(word + 1)), bottom = record.word(int(word + 2));
        for (int pair = 0; pair + 1 < count && record.hasWords(word + 3 + pair + 2); pair += 2) {
            const int left = record.word(int(word + 3 + pair));
            const int right = record.word(int(word + 4 + pair));
            if (right > left && bottom > top) {
                region.rects.push_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
            }
        }
        word += 4 + count;
    }
    if (scans == 0) {
        const QRect bounds(QPoint(record.word(7), record.word(8)),
                           QPoint(record.word(9) - 1, record.word(10) - 1));
        if (!bounds.isEmpty()) {
            region.rects.push_back(bounds);
        }
    }
    return region;
}

MetaRegion ReadFillRegion(const WmfRecord& record) {
    return {record.uword(0), record.uword(1), {}};
}

MetaRegion ReadFrameRegion(const WmfRecord& record) {
    return {record.uword(0), record.uword(1), QSizeF(record.word(3), record.word(2))};
}

MetaRegion ReadPaintOrInvertRegion(const WmfRecord& record) {
    return {record.uword(0), 0, {}};
}

} // namespace lumadesk::wmf
