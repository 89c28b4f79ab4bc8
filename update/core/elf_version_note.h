#pragma once

#include "update/core/byte_source.h"

#include <array>
#include <cstdint>
#include <optional>

namespace lumadesk {

// Our Linux builds carry their version as an ELF note: owner "LUMADESK", type 1, and as
// description the eleven 32-bit little-endian fields of the fixed version information.
inline constexpr char kVersionNoteOwner[] = "LUMADESK";
inline constexpr std::uint32_t kVersionNoteType = 1;
inline constexpr std::size_t kVersionFieldCount = 11;

using VersionFields = std::array<std::uint32_t, kVersionFieldCount>;

// The fields of the version note of a little-endian ELF32 or ELF64 file, looked for in the note
// sections and, when the section headers are gone, in the note segments.
std::optional<VersionFields> FindElfVersionNote(const ByteSource& file);

} // namespace lumadesk
