#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumadesk {

// The first eleven fields of a version resource's fixed information, in their order there.
struct FixedVersionInfo {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
};

// Fills `info` from the version resource of the executable at `path` (a Windows PE file, or one
// of our ELF builds carrying the version note). Any failure leaves `info` untouched.
void ReadFixedVersionInfo(const std::filesystem::path& path, FixedVersionInfo& info);

// The file version as "major.minor.release.build"; "0.0.0.0" when it cannot be read.
std::string FileVersionText(const std::filesystem::path& path);

// The text of a record's file version.
std::string VersionText(const FixedVersionInfo& info);

} // namespace lumadesk
