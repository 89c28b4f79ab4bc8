#pragma once

#include "picture/byte_reader.h"

#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <optional>

namespace lumadesk {

// The parameters of one Windows-metafile record: 16-bit words after its 6-byte header
// (size and function). A word past the record's end reads as zero.
class WmfRecord {
public:
    // `record`: the whole record, header included.
    explicit WmfRecord(const ByteReader& record) : m_params(record.slice(6, record.size() - 6)) {}

    qsizetype size() const { return m_params.size(); }
    int word(int index) const { return m_params.i16(qsizetype{index} * 2).value_or(0); }
    quint16 uword(int index) const { return m_params.u16(qsizetype{index} * 2).value_or(0); }
    quint32 dword(int index) const { return m_params.u32(qsizetype{index} * 2).value_or(0); }
    bool hasWords(qsizetype count) const { return m_params.has(0, count * 2); }
    const ByteReader& params() const { return m_params; }
    // Coordinates come y first: a point is (y, x), a rectangle (bottom, right, top, left).
    QPointF point(int index) const { return QPointF(word(index + 1), word(index)); }
    QRectF rect(int index) const {
        return QRectF(QPointF(word(index + 3), word(index + 2)),
                      QPointF(word(index + 1), word(index)));
    }
    // Up to `count` (x, y) pairs from byte `at` of the parameters, cut to the record.
    QPolygonF points(qsizetype at, qsizetype count) const;
    // A packed DIB (info header, colours, bits) from byte `at` to the record's end: nothing
    // when its header is unreadable, a null image when its bits are.
    std::optional<QImage> packedDib(qsizetype at) const;

private:
    ByteReader m_params;
};

} // namespace lumadesk
