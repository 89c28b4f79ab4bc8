/*
 * Builds small PE and ELF files in memory, byte by byte, as input for the version readers. The put
 * and append helpers write little-endian values into one growing buffer, and the builders rely on
 * them throughout. For a PE file the version block and the resource tree are made first, then set
 * behind hand-laid headers; an ELF file gets its notes and the header tables that point to them.
 * Sizes and offsets known only later are patched into space reserved earlier, so the order of
 * writes matters. WriteTempFile puts a result on disk for readers that take a path.
 */
#include "executable_builders.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace lumadesk::testing {

namespace {

// Stores the low 16 bits, low byte first, and grows the buffer with zeros if it ends before at +
// 2. Writing at out.size() therefore appends, while a smaller offset patches bytes already there.
void put16(Bytes& out, std::size_t at, std::uint32_t value) {
    if (out.size() < at + 2) {
        out.resize(at + 2);
    }
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xffff);
    put16(out, at + 2, value >> 16);
}

void put64(Bytes& out, std::size_t at, std::uint64_t value) {
    put32(out, at, static_cast<std::uint32_t>(value));
    put32(out, at + 4, static_cast<std::uint32_t>(value >> 32));
}

void append16(Bytes& out, std::uint32_t value) {
    put16(out, out.size(), value);
}

// Padding is counted from the start of the buffer, not of the current item, so an item with its
// own alignment must begin on a matching boundary.
void align(Bytes& out, std::size_t to) {
    while (out.size() % to != 0) {
        out.push_back(0);
    }
}

// Stores UTF-16 units, a closing zero and padding. It also serves for string values: the 14
// characters of the product name take 30 bytes with the zero, so from offset 184 they end at 214
// and are padded to 216.
void appendKey(Bytes& out, std::u16string_view key) {
    for (const char16_t c : key) {
        append16(out, c);
    }
    append16(out, 0);
    align(out, 4);
}

// One version block: header, key, value, children; its length is set when it is complete.
class BlockWriter {
public:
    // The length stays 0 until the destructor runs, because the value and the children are still
    // to come.
    BlockWriter(Bytes& out, std::u16string_view key, std::uint16_t valueLength, std::uint16_t type)
        : m_out(out), m_start(out.size()) {
        append16(out, 0);
        append16(out, valueLength);
        append16(out, type);
        appendKey(out, key);
    }
    // The length runs from the block's first byte and is taken before the final padding, so that
    // padding counts only towards an enclosing block. Inner writers must be destroyed first, or
    // the outer length would miss their bytes.
    ~BlockWriter() {
        put16(m_out, m_start, static_cast<std::uint32_t>(m_out.size() - m_start));
        align(m_out, 4);
    }

private:
    Bytes& m_out;
    // An offset, not a pointer, since the vector may move its bytes as it grows.
    std::size_t m_start;
};

Bytes versionInfo(const PeOptions& options) {
    Bytes out;
    {
        // The inner scope destroys name, table, strings and root, in that order, before the
        // return. Each length is thus patched while out still holds the data; the root block comes
        // to 216 bytes.
        BlockWriter root(out, u"VS_VERSION_INFO", 52, 0);
        // Six header bytes and 32 bytes of key make 38, padded to 40, so the fixed values take
        // offsets 40 to 91.
        const std::size_t fixed = out.size();
        out.resize(fixed + 52);
        const auto& f = options.fileVersion;
        const auto& p = options.productVersion;
        const std::uint32_t fields[13] = {0xFEEF04BD,
                                          0x00010000,
                                          std::uint32_t(f[0]) << 16 | f[1],
                                          std::uint32_t(f[2]) << 16 | f[3],
                                          std::uint32_t(p[0]) << 16 | p[1],
                                          std::uint32_t(p[2]) << 16 | p[3],
                                          0x3f,
                                          0,
                                          0x40004,
                                          1,
                                          0,
                                          0,
                                          0};
        for (std::size_t i = 0; i < 13; ++i) {
            put32(out, fixed + i * 4, fields[i]);
        }
        BlockWriter strings(out, u"StringFileInfo", 0, 1);
        BlockWriter table(out, u"041004E4", 0, 1);
        BlockWriter name(out, u"ProductName", 14, 1);
        appendKey(out, u"ORVEX Lumadesk");
    }
    return out;
}

struct ResourceEntry {
    std::uint32_t id;
    Bytes data;
};

// The resource tree (type, name, language) followed by the data, for a section at `rva`.
Bytes resourceSection(const std::vector<ResourceEntry>& types, bool withNamedType,
                      std::uint32_t rva) {
    Bytes out;
    // Appends a 16-byte directory header and returns its offset. The 8-byte entries must follow
    // directly, so callers reserve them before appending anything else.
    auto directory = [&](std::uint16_t named, std::uint16_t ids) {
        const std::size_t at = out.size();
        out.resize(at + 16);
        put16(out, at + 12, named);
        put16(out, at + 14, ids);
        return at;
    };
    const std::uint16_t named = withNamedType ? 1 : 0;
    const std::size_t root = directory(named, static_cast<std::uint16_t>(types.size()));
    const std::size_t rootEntries = out.size();
    // Root entries are reserved now and filled in the loop, once the offsets of their
    // subdirectories are known.
    out.resize(rootEntries + 8 * (named + types.size()));
    std::size_t nameString = 0;
    if (withNamedType) {
        nameString = out.size();
        append16(out, 3);
        appendKey(out, u"PNG");
    }
    std::vector<std::size_t> dataEntries;
    std::vector<std::size_t> leaves;
    // Each pass adds a branch of 64 bytes: a name directory and a language directory with one
    // entry each (24 + 24), then a data entry (16). With two numbered types the branches start at
    // 32 and 96, and the tree ends at 160.
    for (std::size_t i = 0; i < named + types.size(); ++i) {
        const bool isNamed = i < named;
        const std::size_t nameDirectory = directory(0, 1);
        // The high bit in the first half of an entry means a name string instead of a number; in
        // the second half it means another directory instead of a data entry. These offsets count
        // from the section start.
        put32(out, rootEntries + i * 8,
              isNamed ? (0x80000000u | static_cast<std::uint32_t>(nameString))
                      : types[i - named].id);
        put32(out, rootEntries + i * 8 + 4,
              0x80000000u | static_cast<std::uint32_t>(nameDirectory));
        out.resize(out.size() + 8);
        put32(out, nameDirectory + 16, 1);
        const std::size_t languageDirectory = directory(0, 1);
        put32(out, nameDirectory + 20, 0x80000000u | static_cast<std::uint32_t>(languageDirectory));
        out.resize(out.size() + 8);
        put32(out, languageDirectory + 16, 0x410);
        const std::size_t dataEntry = out.size();
        out.resize(out.size() + 16);
        put32(out, languageDirectory + 20, static_cast<std::uint32_t>(dataEntry));
        dataEntries.push_back(dataEntry);
    }
    (void)root;
    for (std::size_t i = 0; i < dataEntries.size(); ++i) {
        align(out, 8);
        // The named entry reuses the first type's data, so types must not be empty when
        // withNamedType is set.
        const Bytes& data = i < named ? types.front().data : types[i - named].data;
        // Unlike the tree's offsets this is an address, hence the added rva. By default 20 icon
        // bytes follow the tree at 160, and the version block lands at 184, address 0x20b8.
        put32(out, dataEntries[i], rva + static_cast<std::uint32_t>(out.size()));
        put32(out, dataEntries[i] + 4, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

} // namespace

// The file is 0x200 bytes of headers, 0x200 of .text and, with resources, .rsrc from 0x400. The
// headers must fit their 0x200 bytes: with two sections the wide form ends at 472.
Bytes BuildPe(const PeOptions& options) {
    constexpr std::uint32_t kFileAlign = 0x200;
    constexpr std::uint32_t kTextRva = 0x1000;
    constexpr std::uint32_t kRsrcRva = 0x2000;
    constexpr std::size_t kPeOffset = 0x80;
    // The directories start after 112 or 96 bytes, and 16 of them at 8 bytes add 128, which gives
    // 240 or 224.
    const std::size_t optionalSize = options.wide ? 240 : 224;
    const std::uint16_t sections = options.withResources ? 2 : 1;

    std::vector<ResourceEntry> types;
    if (options.withOtherResourceFirst) {
        types.push_back({14, Bytes(20, 0x11)});
    }
    if (options.withVersionResource) {
        types.push_back({16, versionInfo(options)});
        // The tail enlarges the resource's recorded size but not the length inside the version
        // block, which is already set.
        types.back().data.resize(types.back().data.size() + options.versionResourceTail);
    }
    const Bytes rsrc = resourceSection(types, options.withNamedType, kRsrcRva);

    Bytes out(kFileAlign, 0);
    out[0] = 'M';
    out[1] = 'Z';
    put32(out, 0x3c, kPeOffset);
    std::memcpy(out.data() + kPeOffset, "PE\0\0", 4);
    const std::size_t coff = kPeOffset + 4;
    put16(out, coff, options.wide ? 0x8664 : 0x14c);
    put16(out, coff + 2, sections);
    put16(out, coff + 16, static_cast<std::uint32_t>(optionalSize));
    put16(out, coff + 18, 0x0102);
    const std::size_t optional = coff + 20;
    put16(out, optional, options.wide ? 0x20b : 0x10b);
    const std::size_t directories = optional + (options.wide ? 112 : 96);
    put32(out, directories - 4, 16);
    if (options.withResources) {
        // Resources are the third directory, so their entry lies two entries of 8 bytes past the
        // start.
        put32(out, directories + 16, kRsrcRva);
        put32(out, directories + 20, static_cast<std::uint32_t>(rsrc.size()));
    }
    const std::size_t table = optional + optionalSize;
    auto section = [&](std::size_t index, const char* name, std::uint32_t rva, std::uint32_t size,
                       std::uint32_t raw) {
        const std::size_t at = table + index * 40;
        std::memcpy(out.data() + at, name, std::strlen(name));
        put32(out, at + 8, size);
        put32(out, at + 12, rva);
        // The raw size is rounded up to the file alignment, while the virtual size above stays
        // exact: 400 bytes of resources give 0x200.
        put32(out, at + 16, (size + kFileAlign - 1) / kFileAlign * kFileAlign);
        put32(out, at + 20, raw);
    };
    section(0, ".text", kTextRva, 0x10, kFileAlign);
    // This makes the buffer exactly 0x400 long, the file offset that the .rsrc entry claims for
    // the bytes inserted next.
    out.resize(2 * kFileAlign, 0xc3);
    if (options.withResources) {
        section(1, ".rsrc", kRsrcRva, static_cast<std::uint32_t>(rsrc.size()), 2 * kFileAlign);
        out.insert(out.end(), rsrc.begin(), rsrc.end());
        align(out, kFileAlign);
    }
    return out;
}

// The order is header, optional program header, two notes, optional section table. The notes are
// written even without either table, and then nothing in the header leads to them.
Bytes BuildElf(const ElfOptions& options) {
    const bool wide = options.wide;
    const std::size_t headerSize = wide ? 64 : 52;
    const std::size_t segmentEntry = wide ? 56 : 32;
    const std::size_t sectionEntry = wide ? 64 : 40;
    Bytes out(headerSize, 0);
    std::memcpy(out.data(),
                "\x7f"
                "ELF",
                4);
    out[4] = wide ? 2 : 1;
    out[5] = 1;
    out[6] = 1;
    put16(out, 16, 2);
    put16(out, 18, wide ? 62 : 3);
    put32(out, 20, 1);

    // Notes: a GNU build-id first, so the reader has to walk past it.
    const std::size_t notes = out.size() + (options.withSegments ? segmentEntry : 0);
    out.resize(notes);
    put32(out, notes, 4);
    put32(out, notes + 4, 8);
    put32(out, notes + 8, 3);
    std::memcpy(out.data() + notes + 12, "GNU", 4);
    out.resize(notes + 24, 0xab);
    const std::size_t versionNote = out.size();
    // The owner size counts the closing zero but not the padding: LUMADESK gives 9, stored in 12
    // bytes. With 12 header bytes and 11 values of 4 bytes the note takes 68.
    const std::uint32_t ownerSize = static_cast<std::uint32_t>(options.owner.size() + 1);
    put32(out, versionNote, ownerSize);
    put32(out, versionNote + 4, 44);
    put32(out, versionNote + 8, options.type);
    out.insert(out.end(), options.owner.begin(), options.owner.end());
    out.push_back(0);
    // The notes start at a multiple of 4 in every layout, such as 120 or 84, so padding counted
    // from the file start suits them too.
    align(out, 4);
    const auto& v = options.fileVersion;
    const std::uint32_t fields[11] = {0xFEEF04BD,
                                      0x10000,
                                      std::uint32_t(v[0]) << 16 | v[1],
                                      std::uint32_t(v[2]) << 16 | v[3],
                                      0,
                                      0,
                                      0x3f,
                                      0,
                                      0,
                                      1,
                                      0};
    for (const std::uint32_t field : fields) {
        put32(out, out.size(), field);
    }
    // Taken before the section table is aligned, so that padding stays out of it: 24 + 68 gives 92
    // for the default owner.
    const std::size_t notesSize = out.size() - notes;

    if (options.withSegments) {
        const std::size_t ph = headerSize;
        put32(out, ph, 4); // PT_NOTE
        if (wide) {
            put64(out, ph + 8, notes);
            put64(out, ph + 32, notesSize);
            put64(out, ph + 48, 4);
            put64(out, 32, ph);
            put16(out, 54, static_cast<std::uint32_t>(segmentEntry));
            put16(out, 56, 1);
        } else {
            put32(out, ph + 4, static_cast<std::uint32_t>(notes));
            put32(out, ph + 16, static_cast<std::uint32_t>(notesSize));
            put32(out, ph + 28, 4);
            put32(out, 28, static_cast<std::uint32_t>(ph));
            put16(out, 42, static_cast<std::uint32_t>(segmentEntry));
            put16(out, 44, 1);
        }
    }
    if (options.withSections) {
        align(out, 8);
        const std::size_t sh = out.size();
        out.resize(sh + 2 * sectionEntry, 0); // the null section, then the notes
        const std::size_t note = sh + sectionEntry;
        put32(out, note + 4, 7); // SHT_NOTE
        if (wide) {
            put64(out, note + 24, notes);
            put64(out, note + 32, notesSize);
            put64(out, note + 48, 4);
            put64(out, 40, sh);
            put16(out, 58, static_cast<std::uint32_t>(sectionEntry));
            put16(out, 60, 2);
        } else {
            put32(out, note + 16, static_cast<std::uint32_t>(notes));
            put32(out, note + 20, static_cast<std::uint32_t>(notesSize));
            put32(out, note + 32, 4);
            put32(out, 32, static_cast<std::uint32_t>(sh));
            put16(out, 46, static_cast<std::uint32_t>(sectionEntry));
            put16(out, 48, 2);
        }
    }
    return out;
}

// By default 2000 headers name the same 1 MiB at offset 64. With a step, area i begins i *
// areaStep bytes later, and the section table moves back so that the last area still ends before
// it.
Bytes BuildElfNoteFlood(const NoteFloodOptions& options) {
    constexpr std::size_t kHeaderSize = 64;
    constexpr std::size_t kSectionEntry = 64;
    const std::size_t area = kHeaderSize;
    const std::size_t sectionTable = area + options.areaBytes + options.areaStep * options.sections;
    Bytes out(sectionTable + kSectionEntry * options.sections, 0);
    std::memcpy(out.data(),
                "\x7f"
                "ELF",
                4);
    out[4] = 2;
    out[5] = 1;
    out[6] = 1;
    put16(out, 16, 2);
    put16(out, 18, 62);
    put32(out, 20, 1);
    put64(out, 40, sectionTable);
    put16(out, 58, kSectionEntry);
    // The count field has 16 bits, so sections must not exceed 65535. Here entry 0 is a note
    // section too.
    put16(out, 60, static_cast<std::uint32_t>(options.sections));
    for (std::size_t i = 0; i < options.sections; ++i) {
        const std::size_t entry = sectionTable + i * kSectionEntry;
        put32(out, entry + 4, 7); // SHT_NOTE
        put64(out, entry + 24, area + i * options.areaStep);
        put64(out, entry + 32, options.areaBytes);
        put64(out, entry + 48, 4);
    }
    if (options.largeNotes || options.versionNoteAtEnd) {
        // Notes of 4 KiB owned by "GNU", then the version note, which ends the area.
        constexpr std::size_t kVersionNote = 12 + 12 + 44;
        constexpr std::size_t kFiller = 4096;
        const std::size_t versionAt =
            area + options.areaBytes - (options.versionNoteAtEnd ? kVersionNote : 0);
        for (std::size_t at = area; at < versionAt;) {
            // The last filler is shortened to end at versionAt: the 1048508 bytes before a version
            // note hold 255 notes of 4096 and one of 4028. Each size must be a multiple of 4 and
            // at least 16, the header and owner that are taken off below.
            const std::size_t size = std::min(kFiller, versionAt - at);
            put32(out, at, 4);
            put32(out, at + 4, static_cast<std::uint32_t>(size - 16));
            put32(out, at + 8, 0x99);
            std::memcpy(out.data() + at + 12, "GNU", 4);
            at += size;
        }
        if (!options.versionNoteAtEnd) {
            return out;
        }
        // A 12-byte header and a 12-byte owner put the value at +24. The version sits at +32 and
        // +36, where 0x10000 and 32 read as 1.0.0.32.
        put32(out, versionAt, 9);
        put32(out, versionAt + 4, 44);
        put32(out, versionAt + 8, 1);
        std::memcpy(out.data() + versionAt + 12, "LUMADESK", 9);
        put32(out, versionAt + 24, 0xFEEF04BD);
        put32(out, versionAt + 32, 0x10000);
        put32(out, versionAt + 36, 32);
    }
    return out;
}

// The process id in the folder name keeps test programs that run side by side apart. Within one
// process a repeated name replaces the file an earlier call wrote.
std::string WriteTempFile(const std::string& name, const Bytes& bytes) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("lumadesk-update-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    // The stream is a temporary, closed at the end of this statement, so its buffer is written out
    // before the caller gets the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace lumadesk::testing
