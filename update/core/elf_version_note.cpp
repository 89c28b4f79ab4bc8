#include "update/core/elf_version_note.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumadesk {

namespace {

constexpr std::uint32_t kSectionTypeNote = 7;
constexpr std::uint32_t kSegmentTypeNote = 4;
constexpr std::uint64_t kNoteHeaderSize = 12;

struct NoteArea {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    // Notes are padded to 4 bytes, except in areas aligned to 8 (such as GNU property notes).
    std::uint64_t padding = 4;

    bool operator==(const NoteArea&) const = default;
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

// One header table and where its entries keep the fields of a note area.
struct Table {
    std::uint64_t tableAt, entrySizeAt, countAt;
    std::uint16_t minEntrySize;
    std::uint64_t typeAt;
    std::uint32_t noteType;
    std::uint64_t offsetAt, sizeAt, alignAt;
};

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

class NoteSearch {
public:
    NoteSearch(const ByteSource& file, const Layout& layout, ElfNoteScan& scan)
        : m_file(file), m_layout(layout), m_scan(scan) {}

    // Every note area listed in the table, in order, until one holds the version note.
    std::optional<VersionFields> inTable(const Table& table) {
        std::uint64_t at = 0;
        std::uint16_t entrySize = 0;
        std::uint16_t count = 0;
        if (!readWord(m_file, m_layout, table.tableAt, at) ||
            !m_file.readU16(table.entrySizeAt, entrySize) ||
            !m_file.readU16(table.countAt, count) || at == 0 || entrySize < table.minEntrySize ||
            !m_file.contains(at, std::uint64_t{entrySize} * count)) {
            return std::nullopt;
        }
        const std::size_t entries = std::min<std::size_t>(count, ElfNoteLimits::kMaxTableEntries);
        for (std::size_t i = 0; i < entries && !m_exhausted; ++i) {
            ++m_scan.tableEntries;
            if (const auto area = noteAreaAt(table, at + std::uint64_t{entrySize} * i)) {
                if (auto found = inArea(*area)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

private:
    std::optional<NoteArea> noteAreaAt(const Table& table, std::uint64_t entry) const {
        std::uint32_t type = 0;
        NoteArea area;
        std::uint64_t alignment = 0;
        if (!m_file.readU32(entry + table.typeAt, type) || type != table.noteType ||
            !readWord(m_file, m_layout, entry + table.offsetAt, area.offset) ||
            !readWord(m_file, m_layout, entry + table.sizeAt, area.size) ||
            !readWord(m_file, m_layout, entry + table.alignAt, alignment)) {
            return std::nullopt;
        }
        area.padding = alignment == 8 ? 8 : 4;
        return area;
    }

    std::optional<VersionFields> inArea(const NoteArea& area) {
        if (area.size > ElfNoteLimits::kMaxAreaBytes || !m_file.contains(area.offset, area.size) ||
            std::find(m_seen.begin(), m_seen.end(), area) != m_seen.end()) {
            return std::nullopt;
        }
        if (m_seen.size() >= ElfNoteLimits::kMaxAreas ||
            m_scan.bytesRead + area.size > ElfNoteLimits::kMaxBytes) {
            m_exhausted = true;
            return std::nullopt;
        }
        m_seen.push_back(area);
        std::vector<std::uint8_t> bytes(area.size);
        if (!m_file.read(area.offset, bytes)) {
            return std::nullopt;
        }
        ++m_scan.areasRead;
        m_scan.bytesRead += area.size;
        return inNotes(bytes, area.padding);
    }

    std::optional<VersionFields> inNotes(std::span<const std::uint8_t> bytes,
                                         std::uint64_t padding) {
        const MemoryByteSource notes(bytes);
        std::uint64_t at = 0;
        while (notes.contains(at, kNoteHeaderSize)) {
            if (m_scan.notesWalked >= ElfNoteLimits::kMaxNotes) {
                m_exhausted = true;
                return std::nullopt;
            }
            ++m_scan.notesWalked;
            std::uint32_t nameSize = 0;
            std::uint32_t descriptionSize = 0;
            std::uint32_t type = 0;
            notes.readU32(at, nameSize);
            notes.readU32(at + 4, descriptionSize);
            notes.readU32(at + 8, type);
            const std::uint64_t name = at + kNoteHeaderSize;
            const std::uint64_t description = alignUp(name + nameSize, padding);
            if (!notes.contains(name, nameSize) || !notes.contains(description, descriptionSize)) {
                return std::nullopt;
            }
            if (nameSize == sizeof kVersionNoteOwner && type == kVersionNoteType &&
                descriptionSize == kVersionFieldCount * 4 &&
                std::memcmp(bytes.data() + name, kVersionNoteOwner, sizeof kVersionNoteOwner) ==
                    0) {
                VersionFields fields{};
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    notes.readU32(description + i * 4, fields[i]);
                }
                return fields;
            }
            at = alignUp(description + descriptionSize, padding);
        }
        return std::nullopt;
    }

    const ByteSource& m_file;
    const Layout& m_layout;
    ElfNoteScan& m_scan;
    std::vector<NoteArea> m_seen;
    bool m_exhausted = false;
};

} // namespace

std::optional<VersionFields> FindElfVersionNote(const ByteSource& file, ElfNoteScan* scan) {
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
    ElfNoteScan ownScan;
    NoteSearch search(file, *layout, scan != nullptr ? *scan : ownScan);
    const Table sections{layout->sectionHeadersAt,
                         layout->sectionEntrySizeAt,
                         layout->sectionCountAt,
                         layout->minSectionEntry,
                         4,
                         kSectionTypeNote,
                         layout->sectionOffsetAt,
                         layout->sectionSizeAt,
                         layout->sectionAlignAt};
    const Table segments{layout->programHeadersAt,
                         layout->programEntrySizeAt,
                         layout->programCountAt,
                         layout->minProgramEntry,
                         0,
                         kSegmentTypeNote,
                         layout->segmentOffsetAt,
                         layout->segmentSizeAt,
                         layout->segmentAlignAt};
    if (auto found = search.inTable(sections)) {
        return found;
    }
    return search.inTable(segments);
}

} // namespace lumadesk
