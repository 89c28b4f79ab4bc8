/*
 * Finds the version resource of a PE image and returns the file range of its data, reading only
 * through the given ByteSource. PeImage.readHeaders must succeed first, because it fills in the
 * section table position and resource RVA that the later steps use. The search then goes down
 * three directory levels, type, name and language, to a data entry. Positions inside the tree
 * count from its root, but the data entry holds an RVA, so the section table is consulted a second
 * time. A failed read or a missing level ends the search with an empty result.
 */
#include "update/core/pe_version_resource.h"

namespace lumadesk {

namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kDirectoryEntrySize = 8;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

class PeImage {
public:
    explicit PeImage(const ByteSource& file) : m_file(file) {}

    bool readHeaders() {
        std::uint16_t mz = 0;
        std::uint32_t peOffset = 0;
        std::uint32_t signature = 0;
        if (!m_file.readU16(0, mz) || mz != 0x5a4d || !m_file.readU32(0x3c, peOffset) ||
            !m_file.readU32(peOffset, signature) || signature != 0x00004550) {
            return false;
        }
        // Widened to 64 bits before adding, so a peOffset near the 32-bit limit cannot wrap round
        // to the start of the file.
        const std::uint64_t coff = std::uint64_t{peOffset} + 4;
        std::uint16_t optionalSize = 0;
        std::uint16_t magic = 0;
        if (!m_file.readU16(coff + 2, m_sectionCount) || !m_file.readU16(coff + 16, optionalSize) ||
            !m_file.readU16(coff + 20, magic)) {
            return false;
        }
        const std::uint64_t optional = coff + 20;
        std::uint64_t directoriesAt = 0;
        if (magic == kPe32Magic) {
            directoriesAt = 96;
        } else if (magic == kPe32PlusMagic) {
            directoriesAt = 112;
        } else {
            return false;
        }
        std::uint32_t directoryCount = 0;
        // The directory count is the four bytes just before the table, at 92 for PE32 and 108 for
        // PE32+. The third entry must also end inside the optional header, so PE32 needs at least
        // 96 + 24 = 120 bytes.
        if (!m_file.readU32(optional + directoriesAt - 4, directoryCount) ||
            directoryCount <= kResourceDirectoryIndex ||
            directoriesAt + (kResourceDirectoryIndex + 1) * 8 > optionalSize) {
            return false;
        }
        // The section table follows the optional header at its declared size, which may be larger
        // than the fields read here.
        m_sectionTable = optional + optionalSize;
        return m_file.readU32(optional + directoriesAt + kResourceDirectoryIndex * 8,
                              m_resourceRva) &&
               m_resourceRva != 0;
    }

    // The file offset of `size` bytes at `rva`, when they lie inside one section's raw data.
    std::optional<std::uint64_t> fileOffset(std::uint32_t rva, std::uint64_t size) const {
        for (std::uint16_t i = 0; i < m_sectionCount; ++i) {
            Section section;
            const std::uint64_t header = m_sectionTable + i * kSectionHeaderSize;
            if (!m_file.readU32(header + 12, section.virtualAddress) ||
                !m_file.readU32(header + 16, section.rawSize) ||
                !m_file.readU32(header + 20, section.rawOffset)) {
                return std::nullopt;
            }
            if (rva < section.virtualAddress) {
                continue;
            }
            const std::uint64_t inside = rva - section.virtualAddress;
            // Comparing with what is left of the section avoids a sum that could overflow. For RVA
            // 0x3010 in a section at 0x3000 with raw size 0x200 and raw offset 0x800, inside is
            // 0x10, up to 0x1F0 bytes fit, and the result is 0x810.
            if (inside < section.rawSize && size <= section.rawSize - inside) {
                const std::uint64_t offset = section.rawOffset + inside;
                // A section header can claim more raw data than the file holds, so the range is
                // checked against the file too. The first section that covers the range decides;
                // later ones are not tried.
                if (m_file.contains(offset, size)) {
                    return offset;
                }
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::uint32_t resourceRva() const { return m_resourceRva; }

private:
    // Held by reference, so the ByteSource must outlive the image.
    const ByteSource& m_file;
    std::uint16_t m_sectionCount = 0;
    std::uint64_t m_sectionTable = 0;
    std::uint32_t m_resourceRva = 0;
};

struct DirectoryEntry {
    std::uint32_t id = 0;
    std::uint32_t target = 0;
};

// Entry `index` of the resource directory at `directory`, counting named entries first.
std::optional<DirectoryEntry> readEntry(const ByteSource& file, std::uint64_t directory,
                                        std::uint32_t index) {
    DirectoryEntry entry;
    const std::uint64_t at = directory + kDirectoryHeaderSize + index * kDirectoryEntrySize;
    if (!file.readU32(at, entry.id) || !file.readU32(at + 4, entry.target)) {
        return std::nullopt;
    }
    return entry;
}

// The first entry of a directory, named or numbered; none when the directory is empty.
std::optional<DirectoryEntry> firstEntry(const ByteSource& file, std::uint64_t directory) {
    std::uint16_t namedCount = 0;
    std::uint16_t idCount = 0;
    if (!file.readU16(directory + 12, namedCount) || !file.readU16(directory + 14, idCount) ||
        namedCount + idCount == 0) {
        return std::nullopt;
    }
    return readEntry(file, directory, 0);
}

} // namespace

std::optional<FileRange> FindPeVersionResource(const ByteSource& file) {
    PeImage image(file);
    if (!image.readHeaders()) {
        return std::nullopt;
    }
    const auto root = image.fileOffset(image.resourceRva(), kDirectoryHeaderSize);
    if (!root) {
        return std::nullopt;
    }
    // Offsets inside the resource tree count from the start of its root directory.
    std::uint16_t namedCount = 0;
    std::uint16_t idCount = 0;
    if (!file.readU16(*root + 12, namedCount) || !file.readU16(*root + 14, idCount)) {
        return std::nullopt;
    }
    std::optional<DirectoryEntry> typeEntry;
    // Numbered entries follow the named ones: with 2 named and 3 numbered entries, indexes 2 to 4
    // are searched. Skipping the named ones keeps a name offset from being compared with a type
    // number.
    for (std::uint32_t i = namedCount; i < std::uint32_t{namedCount} + idCount; ++i) {
        const auto entry = readEntry(file, *root, i);
        if (!entry) {
            return std::nullopt;
        }
        if (entry->id == kVersionResourceType) {
            typeEntry = entry;
            break;
        }
    }
    // The high bit of target says that it leads to another directory, and the low 31 bits are the
    // offset: 0x80000030 means root + 0x30.
    if (!typeEntry || !(typeEntry->target & kSubdirectoryFlag)) {
        return std::nullopt;
    }
    // The first name, then its first language.
    const auto nameEntry = firstEntry(file, *root + (typeEntry->target & ~kSubdirectoryFlag));
    if (!nameEntry || !(nameEntry->target & kSubdirectoryFlag)) {
        return std::nullopt;
    }
    const auto languageEntry = firstEntry(file, *root + (nameEntry->target & ~kSubdirectoryFlag));
    // The third level must lead to data instead of a further directory. With the flag known to be
    // clear, target serves below as an offset without masking.
    if (!languageEntry || (languageEntry->target & kSubdirectoryFlag)) {
        return std::nullopt;
    }
    std::uint32_t dataRva = 0;
    std::uint32_t dataSize = 0;
    const std::uint64_t dataEntry = *root + languageEntry->target;
    if (!file.readU32(dataEntry, dataRva) || !file.readU32(dataEntry + 4, dataSize)) {
        return std::nullopt;
    }
    // Unlike the offsets above, dataRva counts from the image base, so adding it to the root would
    // give a wrong place. A size of zero is not refused here; LoadVersionResource tests for it.
    const auto data = image.fileOffset(dataRva, dataSize);
    if (!data) {
        return std::nullopt;
    }
    return FileRange{*data, dataSize};
}

} // namespace lumadesk
