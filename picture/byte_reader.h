/*
 * Reads numbers and sub-ranges from bytes it does not own, so the bytes must outlive the reader
 * and every slice of it. The typed reads go through one bounds check and come back empty when it
 * fails, while slices and copies are shortened instead.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <optional>

namespace lumadesk {

// Little-endian reads from a byte range; any read past its end gives nothing, so a
// decoder never reads outside the file however its headers lie.
class ByteReader {
public:
    ByteReader(const char* data, qsizetype size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    explicit ByteReader(const QByteArray& bytes) : ByteReader(bytes.constData(), bytes.size()) {}

    qsizetype size() const { return m_size; }
    bool has(qsizetype at, qsizetype count) const {
        // Subtracting from the size, rather than adding at and count, keeps a huge count from
        // overflowing: with size 10 and at 8, a count of 2 fits and 3 does not.
        return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at;
    }

    template <typename T> std::optional<T> read(qsizetype at) const {
        if (!has(at, sizeof(T))) {
            return std::nullopt;
        }
        return qFromLittleEndian<T>(reinterpret_cast<const uchar*>(m_data) + at);
    }
    std::optional<std::uint16_t> u16(qsizetype at) const { return read<std::uint16_t>(at); }
    std::optional<std::int16_t> i16(qsizetype at) const { return read<std::int16_t>(at); }
    std::optional<std::uint32_t> u32(qsizetype at) const { return read<std::uint32_t>(at); }
    std::optional<std::int32_t> i32(qsizetype at) const { return read<std::int32_t>(at); }
    std::optional<float> f32(qsizetype at) const {
        const auto bits = u32(at);
        if (!bits) {
            return std::nullopt;
        }
        float value;
        static_assert(sizeof value == sizeof *bits);
        // Copying the bits avoids reading an integer through a float pointer, which the language
        // leaves undefined.
        std::memcpy(&value, &*bits, sizeof value);
        return value;
    }
    // A sub-range, cut to what exists.
    ByteReader slice(qsizetype at, qsizetype count) const {
        if (at < 0 || at > m_size) {
            return ByteReader(m_data, 0);
        }
        // A negative count passes through min and becomes 0 in the constructor.
        return ByteReader(m_data + at, std::min(count, m_size - at));
    }
    QByteArray bytes(qsizetype at, qsizetype count) const {
        const ByteReader part = slice(at, count);
        return QByteArray(part.m_data, part.m_size);
    }

private:
    const char* m_data;
    qsizetype m_size;
};

} // namespace lumadesk
