#pragma once

#include "server_link/part_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lumadesk::demo {

// A scan never takes the last few MiB of the scan folder's file system, as a fetch never does:
// the scans of a flooding client must not leave the disk full for everything else.
inline constexpr std::uint64_t kScanFreeSpaceReserve = kFreeSpaceReserve;

// Throws lumadesk::Failure when less than reserve bytes are free where folder lies.
void RequireScanRoom(const std::filesystem::path& folder,
                     std::uint64_t reserve = kScanFreeSpaceReserve);

// Removes all but the newest kept "scan_*.jpg" files of folder whose JPEG comment starts with
// mark: the scans this server made. Nothing else is ever removed.
void KeepNewestScans(const std::filesystem::path& folder, std::string_view mark, std::size_t kept);

} // namespace lumadesk::demo
