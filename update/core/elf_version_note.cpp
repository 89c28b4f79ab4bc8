#include "update/core/elf_version_note.h"

#include <cstring>
#include <vector>

namespace lumadesk {

namespace {

constexpr std::uint32_t kSectionTypeNote = 7;
constexpr std::uint32_t kSegmentTypeNote = 4;
// Note areas are small; a bigger one is not worth reading into memory.
constexpr std::uint64_t kMaxNoteArea = 1 << 20;

struct NoteArea {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t alignment = 0;
};

// Where each header field lies, for the two ELF classes.
struct Layout {
    bool wide = false;
    std::uint64_t programHeadersAt, sectionHeadersAt;
    std::uint64_t programEntrySizeAt, programCountAt, sectionEntrySizeAt, sectionCountAt;
    std::uint16_t minProgramEntry, minSectionEntry;
    std::uint64_t sectionOffsetAt, sectionSizeAt, sectionAlignAt;
    std::uint64_t segmentOffsetAt, segmentSizeAt, segmentAlignAt;
};

constexpr Layout kElf32{false, 28, 32, 42, 44, 46, 48, 32, 40, 16, 20, 32, 4, 16, 28};
constexpr Layout kElf64{true, 32, 40, 54, 56, 58, 60, 56, 64, 24, 32, 48, 8, 32, 48};

bool readWord(const ByteSource& file, const Layout& layout, std::uint64_t offset,
              std::uint64_t& value) {
    if (layout.wide) {
        return file.readU64(offset, value);
    }
    std::uint32_t narrow = 0;
    if (!file.readU32(offset, narrow)) {
        return false;
    }
    value = narrow;
    return true;
}

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::optional<VersionFields> findInArea(const ByteSource& file, const NoteArea& area) {
    if (area.size > kMaxNoteArea || !file.contains(area.offset, area.size)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(area.size);
    if (!file.read(area.offset, bytes)) {
        return std::nullopt;
    }
    const MemoryByteSource notes(bytes);
    // Notes are padded to 4 bytes, except in areas aligned to 8 (such as GNU property notes).
    const std::uint64_t alignment = area.alignment == 8 ? 8 : 4;
    std::uint64_t at = 0;
    while (notes.contains(at, 12)) {
        std::uint32_t nameSize = 0;
        std::uint32_t descriptionSize = 0;
        std::uint32_t type = 0;
        notes.readU32(at, nameSize);
        notes.readU32(at + 4, descriptionSize);
        notes.readU32(at + 8, type);
        const std::uint64_t name = at + 12;
        const std::uint64_t description = alignUp(name + nameSize, alignment);
        if (!notes.contains(name, nameSize) || !notes.contains(description, descriptionSize)) {
            return std::nullopt;
        }
        if (nameSize == sizeof kVersionNoteOwner && type == kVersionNoteType &&
            descriptionSize == kVersionFieldCount * 4 &&
            std::memcmp(bytes.data() + name, kVersionNoteOwner, sizeof kVersionNoteOwner) == 0) {
            VersionFields fields{};
            for (std::size_t i = 0; i < fields.size(); ++i) {
                notes.readU32(description + i * 4, fields[i]);
            }
            return fields;
        }
        at = alignUp(description + descriptionSize, alignment);
    }
    return std::nullopt;
}

// Calls `visit` with every note area listed in a header table, until it gives a result.
template <typename Visit>
std::optional<VersionFields> eachTableEntry(const ByteSource& file, const Layout& layout,
                                            std::uint64_t tableAt, std::uint64_t entrySizeAt,
                                            std::uint64_t countAt, std::uint16_t minEntrySize,
                                            Visit visit) {
    std::uint64_t table = 0;
    std::uint16_t entrySize = 0;
    std::uint16_t count = 0;
    if (!readWord(file, layout, tableAt, table) || !file.readU16(entrySizeAt, entrySize) ||
        !file.readU16(countAt, count) || table == 0 || entrySize < minEntrySize ||
        !file.contains(table, std::uint64_t{entrySize} * count)) {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        if (auto found = visit(table + std::uint64_t{entrySize} * i)) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionFields> FindElfVersionNote(const ByteSource& file) {
    std::uint8_t ident[6] = {};
    if (!file.read(0, ident) ||
        std::memcmp(ident,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        ident[5] != 1) {
        return std::nullopt;
    }
    const Layout* layout = ident[4] == 1 ? &kElf32 : ident[4] == 2 ? &kElf64 : nullptr;
    if (layout == nullptr) {
        return std::nullopt;
    }
    auto areaAt = [&](std::uint64_t entry, std::uint64_t typeAt, std::uint32_t wantedType,
                      std::uint64_t offsetAt, std::uint64_t sizeAt,
                      std::uint64_t alignAt) -> std::optional<VersionFields> {
        std::uint32_t type = 0;
        NoteArea area;
        if (!file.readU32(entry + typeAt, type) || type != wantedType ||
            !readWord(file, *layout, entry + offsetAt, area.offset) ||
            !readWord(file, *layout, entry + sizeAt, area.size) ||
            !readWord(file, *layout, entry + alignAt, area.alignment)) {
            return std::nullopt;
        }
        return findInArea(file, area);
    };
    if (auto found = eachTableEntry(
            file, *layout, layout->sectionHeadersAt, layout->sectionEntrySizeAt,
            layout->sectionCountAt, layout->minSectionEntry, [&](std::uint64_t entry) {
                return areaAt(entry, 4, kSectionTypeNote, layout->sectionOffsetAt,
                              layout->sectionSizeAt, layout->sectionAlignAt);
            })) {
        return found;
    }
    return eachTableEntry(file, *layout, layout->programHeadersAt, layout->programEntrySizeAt,
                          layout->programCountAt, layout->minProgramEntry,
                          [&](std::uint64_t entry) {
                              return areaAt(entry, 0, kSegmentTypeNote, layout->segmentOffsetAt,
                                            layout->segmentSizeAt, layout->segmentAlignAt);
                          });
}

} // namespace lumadesk
