#include "update/core/version_library.h"

#include "update/core/elf_version_note.h"
#include "update/core/pe_version_resource.h"

#include <algorithm>
#include <string>

namespace lumadesk {

namespace {

constexpr std::size_t kBlockHeaderSize = 6;
// The fixed information is 52 bytes: the eleven fields and the two file-date fields.
constexpr std::uint16_t kFixedInfoSize = 52;
constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";
// The root block's length is a 16-bit field, so nothing past this belongs to it: a resource
// that claims more (up to the whole file) is read only this far.
constexpr std::uint64_t kMaxVersionResource = 0xFFFF;

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    appendU16(out, static_cast<std::uint16_t>(value));
    appendU16(out, static_cast<std::uint16_t>(value >> 16));
}

void padTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

std::optional<std::vector<std::uint8_t>> loadFrom(const std::filesystem::path& path) {
    const FileByteSource file(path);
    if (!file.isOpen()) {
        return std::nullopt;
    }
    return LoadVersionResource(file);
}

} // namespace

std::optional<std::vector<std::uint8_t>> LoadVersionResource(const ByteSource& file) {
    if (const auto range = FindPeVersionResource(file); range && range->size > 0) {
        std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(range->size, kMaxVersionResource));
        if (file.read(range->offset, bytes)) {
            return bytes;
        }
        return std::nullopt;
    }
    if (const auto fields = FindElfVersionNote(file)) {
        return BuildVersionInfoBlock(*fields);
    }
    return std::nullopt;
}

std::uint32_t GetFileVersionInfoSize(const std::filesystem::path& path) {
    const auto resource = loadFrom(path);
    return resource ? static_cast<std::uint32_t>(resource->size()) : 0;
}

bool GetFileVersionInfo(const std::filesystem::path& path, std::span<std::uint8_t> buffer) {
    const auto resource = loadFrom(path);
    if (!resource) {
        return false;
    }
    std::copy_n(resource->begin(), std::min(resource->size(), buffer.size()), buffer.begin());
    return true;
}

bool VerQueryValue(std::span<const std::uint8_t> block, std::string_view subBlock,
                   std::span<const std::uint8_t>& value) {
    if (subBlock != "\\" || block.size() < kBlockHeaderSize) {
        return false;
    }
    const std::size_t length = std::min<std::size_t>(block[0] | block[1] << 8, block.size());
    const std::size_t valueLength = block[2] | block[3] << 8;
    // The key is a NUL-ended UTF-16 text; the value follows on the next 32-bit boundary.
    std::size_t at = kBlockHeaderSize;
    while (at + 1 < length && (block[at] != 0 || block[at + 1] != 0)) {
        at += 2;
    }
    at += 2;
    at = (at + 3) / 4 * 4;
    if (valueLength == 0 || at > length || valueLength > length - at) {
        return false;
    }
    value = block.subspan(at, valueLength);
    return true;
}

std::vector<std::uint8_t> BuildVersionInfoBlock(std::span<const std::uint32_t, 11> fields) {
    std::vector<std::uint8_t> block;
    appendU16(block, 0); // length, filled in below
    appendU16(block, kFixedInfoSize);
    appendU16(block, 0); // binary value
    for (const char16_t c : kRootKey) {
        appendU16(block, static_cast<std::uint16_t>(c));
    }
    appendU16(block, 0);
    padTo4(block);
    for (const std::uint32_t field : fields) {
        appendU32(block, field);
    }
    appendU32(block, 0); // file date, high and low
    appendU32(block, 0);
    block[0] = static_cast<std::uint8_t>(block.size());
    block[1] = static_cast<std::uint8_t>(block.size() >> 8);
    return block;
}

} // namespace lumadesk
