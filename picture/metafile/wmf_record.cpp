/*
 * Cuts point lists and packed bitmaps out of a record's parameters, with lengths limited by the
 * record's end.
 */
#include "picture/metafile/wmf_record.h"

#include "picture/metafile/dib.h"

namespace lumadesk {

QPolygonF WmfRecord::points(qsizetype at, qsizetype count) const {
    QPolygonF points;
    // A count of 100 at byte 2 of 42 parameter bytes becomes (42 - 2) / 4 = 10, so the reads below
    // always find a value.
    count = std::min(count, (m_params.size() - at) / 4);
    if (count <= 0) {
        return points;
    }
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        points.append(QPointF(*m_params.i16(at + 4 * i), *m_params.i16(at + 4 * i + 2)));
    }
    return points;
}

std::optional<QImage> WmfRecord::packedDib(qsizetype at) const {
    const ByteReader dib = m_params.slice(at, size() - at);
    const qsizetype headerSize = PackedDibHeaderSize(dib);
    if (headerSize == 0) {
        return std::nullopt;
    }
    return DecodeDib(dib.slice(0, headerSize), dib.slice(headerSize, dib.size()));
}

} // namespace lumadesk
