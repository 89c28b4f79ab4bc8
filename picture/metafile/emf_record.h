#pragma once

#include "picture/byte_reader.h"
#include "picture/metafile/dib.h"

#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <vector>

namespace lumadesk {

// The bytes of one enhanced-metafile record, type and size included, so offsets count from
// the record's start as the format describes them. A field past the record's end reads as
// zero: a short record draws with zeros rather than reading its neighbour.
class EmfRecord {
public:
    explicit EmfRecord(ByteReader bytes) : m_bytes(bytes) {}

    qint32 i32(qsizetype at) const { return m_bytes.i32(at).value_or(0); }
    quint32 u32(qsizetype at) const { return m_bytes.u32(at).value_or(0); }
    quint16 u16(qsizetype at) const { return m_bytes.u16(at).value_or(0); }
    quint8 u8(qsizetype at, quint8 missing = 0) const {
        return m_bytes.read<quint8>(at).value_or(missing);
    }
    double f32(qsizetype at) const;
    QPointF point(qsizetype at) const { return QPointF(i32(at), i32(at + 4)); }
    QSizeF extent(qsizetype at) const { return QSizeF(i32(at), i32(at + 4)); }
    QRectF rect(qsizetype at) const { return QRectF(point(at), point(at + 8)); }
    QTransform xform(qsizetype at) const;
    const ByteReader& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

    // A bitmap given by header and bits offsets (and sizes) from the record's start, as the
    // four fields at `offsetsAt`; null when they point outside the record.
    QImage dib(qsizetype offsetsAt, DibReading reading = DibReading::Colours) const;

    // Up to `count` points from `at`, as 16-bit (short) or 32-bit pairs, cut to the record.
    QPolygonF points(qsizetype at, qsizetype count, bool shortPoints) const;

private:
    ByteReader m_bytes;
};

} // namespace lumadesk
