#pragma once

#include "update/core/byte_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumadesk {

// Our stand-in for the system's version library: the version resource of an executable as
// one VS_VERSIONINFO block, and the fixed information inside it. ELF builds carry no such
// block; their version note is handed out as one built from the note's fields.

// The version resource of the file; empty when it has none or is no executable we know.
std::optional<std::vector<std::uint8_t>> LoadVersionResource(const ByteSource& file);

// The size of the file's version resource in bytes; 0 when it is missing or unreadable.
std::uint32_t GetFileVersionInfoSize(const std::filesystem::path& path);

// Copies the version resource into `buffer` (at most its size); false when it cannot.
bool GetFileVersionInfo(const std::filesystem::path& path, std::span<std::uint8_t> buffer);

// The value of `subBlock` in a version resource. Only the root block "\" is known: its value
// is the fixed version information. False when the block is absent or runs out of the buffer.
bool VerQueryValue(std::span<const std::uint8_t> block, std::string_view subBlock,
                   std::span<const std::uint8_t>& value);

// A VS_VERSIONINFO block with these eleven fixed fields and no further children.
std::vector<std::uint8_t> BuildVersionInfoBlock(std::span<const std::uint32_t, 11> fields);

} // namespace lumadesk
