#include "executable_builders.h"

#include "update/core/byte_source.h"
#include "update/core/elf_version_note.h"
#include "update/core/file_version.h"
#include "update/core/pe_version_resource.h"
#include "update/core/version_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace lumadesk {
namespace {

using testing::BuildElf;
using testing::BuildElfNoteFlood;
using testing::BuildPe;
using testing::Bytes;
using testing::ElfOptions;
using testing::NoteFloodOptions;
using testing::PeOptions;
using testing::WriteTempFile;

// Each call overwrites the same probe.bin, so the version is read before another call can replace
// the file.
std::string versionOf(const Bytes& bytes) {
    return FileVersionText(WriteTempFile("probe.bin", bytes));
}

// This test program links the version note of the build, as the panel does.
std::filesystem::path ownExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

// In one read: the test program is large in a sanitizer build.
Bytes readAll(const std::filesystem::path& path) {
    // The buffer gets its full size first, as read fills existing bytes and does not grow the
    // vector.
    Bytes bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct PeCase {
    const char* name;
    PeOptions options;
    const char* expected;
};

class PeVersion : public ::testing::TestWithParam<PeCase> {};

TEST_P(PeVersion, GivesTheFileVersion) {
    EXPECT_EQ(versionOf(BuildPe(GetParam().options)), GetParam().expected);
}

// Each row sets only what differs from the PeOptions defaults. Different file and product versions
// show which of the two is read, and 65535 fills all 16 bits of a part.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeVersion,
    ::testing::Values(PeCase{"Pe32", {}, "1.0.0.32"},
                      PeCase{"Pe32Plus", {.wide = true, .fileVersion = {2, 10, 0, 7}}, "2.10.0.7"},
                      PeCase{"FileVersionNotProductVersion",
                             {.fileVersion = {3, 1, 4, 1}, .productVersion = {9, 9, 9, 9}},
                             "3.1.4.1"},
                      PeCase{"LargestParts",
                             {.wide = true, .fileVersion = {65535, 65535, 65535, 65535}},
                             "65535.65535.65535.65535"},
                      PeCase{"NamedTypeBeforeNumbered", {.withNamedType = true}, "1.0.0.32"},
                      PeCase{"VersionResourceAlone", {.withOtherResourceFirst = false}, "1.0.0.32"},
                      PeCase{"NoResourceSection", {.withResources = false}, "0.0.0.0"},
                      PeCase{"NoVersionResource", {.withVersionResource = false}, "0.0.0.0"}),
    [](const auto& info) { return info.param.name; });

TEST(FileVersion, MissingOrNonExecutableFilesGiveZeros) {
    EXPECT_EQ(FileVersionText("/nonexistent/zadeduzezuvar.exe"), "0.0.0.0");
    EXPECT_EQ(FileVersionText(std::filesystem::temp_directory_path()), "0.0.0.0");
    EXPECT_EQ(versionOf(Bytes{}), "0.0.0.0");
    // 5000 bytes are more than the headers of a built file take, so it is the content that rules
    // this one out: it starts with MM, not MZ.
    EXPECT_EQ(versionOf(Bytes(5000, 'M')), "0.0.0.0");
}

// The file is a complete PE with an icon resource and lacks only the version. Both preset values
// differ from what BuildPe would store (0x00010000 and 1), so a partial write would show.
TEST(FileVersion, AFailedReadLeavesTheRecordAsItWas) {
    FixedVersionInfo info;
    info.dwFileVersionMS = 0x00070008;
    info.dwFileType = 42;
    ReadFixedVersionInfo(WriteTempFile("empty.exe", BuildPe({.withVersionResource = false})), info);
    EXPECT_EQ(info.dwFileVersionMS, 0x00070008u);
    EXPECT_EQ(info.dwFileType, 42u);
}

TEST(FileVersion, FillsAllElevenFieldsFromTheRootBlock) {
    FixedVersionInfo info;
    ReadFixedVersionInfo(WriteTempFile("full.exe", BuildPe({.fileVersion = {1, 2, 3, 4},
                                                            .productVersion = {5, 6, 7, 8}})),
                         info);
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwStrucVersion, 0x00010000u);
    EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(info.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(info.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(info.dwFileFlagsMask, 0x3fu);
    EXPECT_EQ(info.dwFileOS, 0x40004u);
    EXPECT_EQ(info.dwFileType, 1u);
}

// A cut file is read only while it still holds the whole version resource, and nothing outside
// its bytes is touched on the way (the sanitizer build watches that).
TEST(FileVersion, ACutFileIsReadOnlyWithTheWholeResource) {
    for (const bool wide : {false, true}) {
        const Bytes whole = BuildPe({.wide = wide});
        const auto range = FindPeVersionResource(MemoryByteSource(whole));
        ASSERT_TRUE(range);
        const std::uint64_t end = range->offset + range->size;
        // Padding after the resource keeps its end below the file size, so the loop meets lengths
        // on both sides of the limit. In the default layout the block ends at 1024 + 184 + 216 =
        // 1424 in a file of 1536 bytes.
        ASSERT_LT(end, whole.size());
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            ASSERT_EQ(LoadVersionResource(MemoryByteSource(cut)).has_value(), size >= end) << size;
        }
    }
    const Bytes pe = BuildPe({});
    // The resource tree fills 0x400 to 0x49f, so this cut falls inside the tree, before the
    // version data.
    EXPECT_EQ(versionOf(Bytes(pe.begin(), pe.begin() + 0x480)), "0.0.0.0");
}

// A resource of 1 MiB: only what its root block can span is read.
TEST(FileVersion, AVersionResourceIsReadNoFurtherThanItsRootBlockCanReach) {
    const std::string path = WriteTempFile("tail.exe", BuildPe({.versionResourceTail = 1 << 20}));
    EXPECT_EQ(FileVersionText(path), "1.0.0.32");
    // The block's length field has 16 bits, so the root block cannot pass 0xFFFF bytes, though the
    // resource claims more than 1 MiB.
    EXPECT_EQ(GetFileVersionInfoSize(path), 0xFFFFu);
}

TEST(FileVersion, OnlyTheRootBlockIsKnown) {
    const auto resource = LoadVersionResource(MemoryByteSource(BuildPe({})));
    ASSERT_TRUE(resource);
    std::span<const std::uint8_t> value;
    EXPECT_TRUE(VerQueryValue(*resource, "\\", value));
    EXPECT_EQ(value.size(), 52u);
    // BuildPe does write this string into the block, so the refusal concerns the query path and
    // not missing data. The 52 bytes above are the 13 fixed values.
    EXPECT_FALSE(VerQueryValue(*resource, "\\StringFileInfo\\041004E4\\ProductName", value));
}

TEST(ElfVersionNote, TheBuildsOwnVersionIsReadBack) {
    EXPECT_EQ(FileVersionText(ownExecutable()), "1.0.0.32");
}

TEST(ElfVersionNote, FoundThroughSegmentsWhenTheSectionHeadersAreGone) {
    Bytes copy = readAll(ownExecutable());
    // The offsets cleared below are those of a 64-byte ELF64 header, which must be there in full.
    ASSERT_GT(copy.size(), 64u);
    std::memset(copy.data() + 40, 0, 8); // e_shoff
    std::memset(copy.data() + 60, 0, 2); // e_shnum
    EXPECT_EQ(versionOf(copy), "1.0.0.32");
}

TEST(ElfVersionNote, AProgramWithoutTheNoteGivesZeros) {
    Bytes copy = readAll(ownExecutable());
    const std::string owner = "LUMADESK";
    // The searcher keeps iterators into owner, so owner must live as long as the searches do.
    const std::boyer_moore_horspool_searcher ownerText(owner.begin(), owner.end());
    auto found = std::search(copy.begin(), copy.end(), ownerText);
    // The owner text may also stand in the reader's own constants: rename every copy.
    while (found != copy.end()) {
        *found = 'X';
        // Searching on from the same place is enough, since the changed first letter no longer
        // matches there. The length stays the same, so no offset in the program moves.
        found = std::search(found, copy.end(), ownerText);
    }
    EXPECT_EQ(versionOf(copy), "0.0.0.0");
}

struct ElfCase {
    const char* name;
    ElfOptions options;
    const char* expected;
};

class ElfVersion : public ::testing::TestWithParam<ElfCase> {};

TEST_P(ElfVersion, ReadsTheNote) {
    EXPECT_EQ(versionOf(BuildElf(GetParam().options)), GetParam().expected);
}

// Leaving out one header table forces the search through the other. The foreign owner has the same
// length and differs only in its last letter, so just a full comparison of the text rejects it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElfVersion,
    ::testing::Values(
        ElfCase{"Elf64Sections", {.withSegments = false}, "1.0.0.32"},
        ElfCase{"Elf64Segments", {.withSections = false}, "1.0.0.32"},
        ElfCase{"Elf32Sections",
                {.wide = false, .withSegments = false, .fileVersion = {2, 3, 4, 5}},
                "2.3.4.5"},
        ElfCase{"Elf32Segments", {.wide = false, .withSections = false}, "1.0.0.32"},
        ElfCase{"OtherOwner", {.owner = "LUMADESX"}, "0.0.0.0"},
        ElfCase{"OtherType", {.type = 2}, "0.0.0.0"},
        ElfCase{"NoHeaderTables", {.withSections = false, .withSegments = false}, "0.0.0.0"}),
    [](const auto& info) { return info.param.name; });

// The section table comes last and the notes early: a cut file is still read through its
// segments as long as the whole version note is inside it.
TEST(ElfVersionNote, ACutFileIsReadOnlyWithTheWholeNote) {
    for (const bool wide : {false, true}) {
        const Bytes whole = BuildElf({.wide = wide});
        const std::string owner = "LUMADESK";
        const auto at = std::search(whole.begin(), whole.end(), owner.begin(), owner.end());
        // From the owner text on, the note has 12 bytes of padded owner and 44 of values. In the
        // 64-bit file the owner stands at 156, so the note ends at 212 of 344 bytes.
        const auto noteEnd = static_cast<std::size_t>(at - whole.begin()) + 12 + 44;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            ASSERT_EQ(LoadVersionResource(MemoryByteSource(cut)).has_value(), size >= noteEnd)
                << size;
        }
    }
}

// Thousands of headers naming one large note area, or overlapping ones: each area is read once
// and the search stays within its bounds, whatever it finds.
TEST(ElfVersionNote, ManyHeadersNamingLargeNoteAreasCostOneReadEach) {
    // areasRead and bytesRead are exact expectations, while the notes walked and table entries are
    // only held to their upper limits.
    struct Case {
        const char* name;
        NoteFloodOptions options;
        const char* expected;
        std::size_t areasRead;
        std::uint64_t bytesRead;
    };
    constexpr std::uint64_t kMiB = 1 << 20;
    for (const Case& test : {
             // With no step all 2000 headers name the same area, hence a single read. With a step
             // of 4 they name 2000 different areas of 1 MiB, yet the search is expected to stop
             // after two.
             Case{"empty notes", {}, "0.0.0.0", 1, kMiB},
             Case{"large notes", {.largeNotes = true}, "0.0.0.0", 1, kMiB},
             Case{"version note last", {.versionNoteAtEnd = true}, "1.0.0.32", 1, kMiB},
             Case{"overlapping areas", {.areaStep = 4, .largeNotes = true}, "0.0.0.0", 2, 2 * kMiB},
         }) {
        const std::string path = WriteTempFile("flood.elf", BuildElfNoteFlood(test.options));
        EXPECT_EQ(FileVersionText(path), test.expected) << test.name;
        ElfNoteScan scan;
        // A second search, made directly on the file, fills the counters that FileVersionText does
        // not return.
        FindElfVersionNote(FileByteSource(path), &scan);
        EXPECT_EQ(scan.areasRead, test.areasRead) << test.name;
        EXPECT_EQ(scan.bytesRead, test.bytesRead) << test.name;
        EXPECT_LE(scan.notesWalked, ElfNoteLimits::kMaxNotes) << test.name;
        EXPECT_LE(scan.tableEntries, ElfNoteLimits::kMaxTableEntries) << test.name;
    }
}

} // namespace
} // namespace lumadesk
