#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace lumadesk {

// Random access to the bytes of a file that may be hostile: every read names its range and
// fails, instead of reading short, when the range leaves the source.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

    bool contains(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size() && length <= size() - offset;
    }
    bool readU16(std::uint64_t offset, std::uint16_t& value) const;
    bool readU32(std::uint64_t offset, std::uint32_t& value) const;
    bool readU64(std::uint64_t offset, std::uint64_t& value) const;
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// Reads a regular file piece by piece, so a large executable is never loaded whole.
class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const std::filesystem::path& path);
    bool isOpen() const { return m_open; }
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    mutable std::ifstream m_file;
    std::uint64_t m_size = 0;
    bool m_open = false;
};

} // namespace lumadesk
