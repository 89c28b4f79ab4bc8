#pragma once

#include "update/core/byte_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumadesk {

// Our Linux builds carry their version as an ELF note: owner "LUMADESK", type 1, and as
// description the eleven 32-bit little-endian fields of the fixed version information.
inline constexpr char kVersionNoteOwner[] = "LUMADESK";
inline constexpr std::uint32_t kVersionNoteType = 1;
inline constexpr std::size_t kVersionFieldCount = 11;

using VersionFields = std::array<std::uint32_t, kVersionFieldCount>;

// Bounds of one search, so that a crafted file (thousands of headers naming the same large
// note area, or areas full of empty notes) costs no more than a real program's few notes.
struct ElfNoteLimits {
    // Entries looked at in each header table; real programs have a few dozen sections.
    static constexpr std::size_t kMaxTableEntries = 4096;
    // A single note area; real ones hold a few small notes.
    static constexpr std::uint64_t kMaxAreaBytes = 1 << 20;
    // Distinct note areas read, and their bytes together.
    static constexpr std::size_t kMaxAreas = 64;
    static constexpr std::uint64_t kMaxBytes = 2 * kMaxAreaBytes;
    // Notes walked through in all the areas together.
    static constexpr std::size_t kMaxNotes = 4096;
};

// What one search has cost; the counts never pass the limits above.
struct ElfNoteScan {
    std::size_t tableEntries = 0;
    std::size_t areasRead = 0;
    std::uint64_t bytesRead = 0;
    std::size_t notesWalked = 0;
};

// The fields of the version note of a little-endian ELF32 or ELF64 file, looked for in the note
// sections and, when the section headers are gone, in the note segments. An area named more
// than once is read once; past a limit the search gives up without a result.
std::optional<VersionFields> FindElfVersionNote(const ByteSource& file,
                                                ElfNoteScan* scan = nullptr);

} // namespace lumadesk
