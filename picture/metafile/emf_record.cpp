/*
 * Decodes the record values that take more than one integer read: finite floats, transforms,
 * bitmaps and point lists. Offsets and counts come from the record itself, so they are checked or
 * cut against its size before use.
 */
#include "picture/metafile/emf_record.h"

#include <cmath>

namespace lumadesk {

double EmfRecord::f32(qsizetype at) const {
    const float value = m_bytes.f32(at).value_or(0);
    return std::isfinite(value) ? value : 0;
}

// A record too short for the six floats gives zeros, not an identity matrix.
QTransform EmfRecord::xform(qsizetype at) const {
    return QTransform(f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16), f32(at + 20));
}

QImage EmfRecord::dib(qsizetype offsetsAt, DibReading reading) const {
    const quint32 headerAt = u32(offsetsAt), headerSize = u32(offsetsAt + 4);
    const quint32 bitsAt = u32(offsetsAt + 8), bitsSize = u32(offsetsAt + 12);
    if (headerSize == 0 || !m_bytes.has(headerAt, headerSize) || !m_bytes.has(bitsAt, bitsSize)) {
        return QImage();
    }
    return DecodeDib(m_bytes.slice(headerAt, headerSize), m_bytes.slice(bitsAt, bitsSize), reading);
}

QPolygonF EmfRecord::points(qsizetype at, qsizetype count, bool shortPoints) const {
    const qsizetype pointSize = shortPoints ? 4 : 8;
    // The unchecked dereferences below rely on this cut: 40 bytes with short points from 28 leave
    // room for (40 - 28) / 4 = 3.
    count = std::min<qsizetype>(count, (size() - at) / pointSize);
    QPolygonF points;
    if (count <= 0) {
        return points;
    }
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype p = at + i * pointSize;
        points.append(shortPoints ? QPointF(*m_bytes.i16(p), *m_bytes.i16(p + 2))
                                  : QPointF(*m_bytes.i32(p), *m_bytes.i32(p + 4)));
    }
    return points;
}

} // namespace lumadesk
