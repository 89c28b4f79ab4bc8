#include "update/core/byte_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

namespace lumadesk {

namespace {

// Every format read here stores its numbers little-endian.
template <typename T>
bool readLittleEndian(const ByteSource& source, std::uint64_t offset, T& value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if (!source.read(offset, bytes)) {
        return false;
    }
    T result = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        result |= static_cast<T>(bytes[i]) << (8 * i);
    }
    value = result;
    return true;
}

} // namespace

bool ByteSource::readU16(std::uint64_t offset, std::uint16_t& value) const {
    return readLittleEndian(*this, offset, value);
}

bool ByteSource::readU32(std::uint64_t offset, std::uint32_t& value) const {
    return readLittleEndian(*this, offset, value);
}

bool ByteSource::readU64(std::uint64_t offset, std::uint64_t& value) const {
    return readLittleEndian(*this, offset, value);
}

bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!contains(offset, out.size())) {
        return false;
    }
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

FileByteSource::FileByteSource(const std::filesystem::path& path) {
    std::error_code error;
    // A folder, a pipe or a device is never an executable; opening a pipe could even block.
    if (!std::filesystem::is_regular_file(path, error)) {
        return;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return;
    }
    m_file.open(path, std::ios::binary);
    m_size = size;
    m_open = m_file.is_open();
}

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!m_open || !contains(offset, out.size())) {
        return false;
    }
    if (out.empty()) {
        return true;
    }
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return m_file.gcount() == static_cast<std::streamsize>(out.size());
}

} // namespace lumadesk
