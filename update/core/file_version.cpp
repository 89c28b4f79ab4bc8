#include "update/core/file_version.h"

#include "update/core/version_library.h"

#include <cstring>
#include <vector>

namespace lumadesk {

namespace {

constexpr std::size_t kFixedFieldBytes = 11 * sizeof(std::uint32_t);

std::uint32_t fieldAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    const std::size_t at = index * 4;
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

} // namespace

void ReadFixedVersionInfo(const std::filesystem::path& path, FixedVersionInfo& info) {
    const std::uint32_t size = GetFileVersionInfoSize(path);
    if (size == 0) {
        return;
    }
    std::vector<std::uint8_t> buffer(size);
    if (!GetFileVersionInfo(path, buffer)) {
        return;
    }
    std::span<const std::uint8_t> fixed;
    if (!VerQueryValue(buffer, "\\", fixed) || fixed.size() < kFixedFieldBytes) {
        return;
    }
    // The signature is not checked: whatever the root block holds is taken.
    std::uint32_t* const fields[] = {
        &info.dwSignature,     &info.dwStrucVersion,     &info.dwFileVersionMS,
        &info.dwFileVersionLS, &info.dwProductVersionMS, &info.dwProductVersionLS,
        &info.dwFileFlagsMask, &info.dwFileFlags,        &info.dwFileOS,
        &info.dwFileType,      &info.dwFileSubtype};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        *fields[i] = fieldAt(fixed, i);
    }
}

std::string VersionText(const FixedVersionInfo& info) {
    return std::to_string(info.dwFileVersionMS >> 16) + "." +
           std::to_string(info.dwFileVersionMS & 0xffff) + "." +
           std::to_string(info.dwFileVersionLS >> 16) + "." +
           std::to_string(info.dwFileVersionLS & 0xffff);
}

std::string FileVersionText(const std::filesystem::path& path) {
    FixedVersionInfo info;
    ReadFixedVersionInfo(path, info);
    return VersionText(info);
}

} // namespace lumadesk
