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
    // Bytes after the version block that the version resource claims as its own.
    std::size_t versionResourceTail = 0;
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

struct NoteFloodOptions {
    std::size_t sections = 2000; // section headers, each naming a note area
    std::size_t areaBytes = 1 << 20;
    // Each header names the area this many bytes further on than the header before it.
    std::size_t areaStep = 0;
    // Notes of 4 KiB instead of empty ones (12 bytes each).
    bool largeNotes = false;
    // Version 1.0.0.32 as the area's very last note, after notes of 4 KiB.
    bool versionNoteAtEnd = false;
};

// An ELF64 file whose many section headers all name one large note area (or overlapping ones).
Bytes BuildElfNoteFlood(const NoteFloodOptions& options);

// Writes bytes to a fresh file under the test temporary folder and gives its path.
std::string WriteTempFile(const std::string& name, const Bytes& bytes);

} // namespace lumadesk::testing
