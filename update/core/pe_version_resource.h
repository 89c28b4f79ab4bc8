#pragma once

#include "update/core/byte_source.h"

#include <cstdint>
#include <optional>

namespace lumadesk {

// Where a block of bytes lies in a file.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// The version resource of a Windows executable (PE32 or PE32+): resource type 16, its first
// name and first language. Empty when the file is no PE file or has no such resource.
std::optional<FileRange> FindPeVersionResource(const ByteSource& file);

} // namespace lumadesk
