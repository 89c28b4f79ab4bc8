#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumadesk::testing {

using Bytes = std::vector<std::uint8_t>;

// Four version parts, major first.
using VersionParts = std::array<std::uint16_t, 4>;

struct PeOptions {
    bool wide = false; // PE32+ instead of PE32
    VersionParts fileVersion{1, 0, 0, 32};
    VersionParts productVersion{1, 0, 0, 32};
    bool withResources = true;
    bool withVersionResource = true;
    // Another resource type (an icon group) listed before the version resource.
    bool withOtherResourceFirst = true;
    // Puts a named entry before the numbered ones at the top of the resource tree.
    bool withNamedType = false;
};

// A small Windows executable: headers, a ".text" section and a ".rsrc" section whose version
// resource is a VS_VERSIONINFO block with the fixed information and a string table.
Bytes BuildPe(const PeOptions& options);

struct ElfOptions {
    bool wide = true; // ELF64 instead of ELF32
    bool withSections = true;
    bool withSegments = true;
    std::string owner = "LUMADESK";
    std::uint32_t type = 1;
    VersionParts fileVersion{1, 0, 0, 32};
};

// A small ELF file whose note area holds a GNU build-id note followed by a version note.
Bytes BuildElf(const ElfOptions& options);

// Writes bytes to a fresh file under the test temporary folder and gives its path.
std::string WriteTempFile(const std::string& name, const Bytes& bytes);

} // namespace lumadesk::testing
