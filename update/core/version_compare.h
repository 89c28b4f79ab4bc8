#pragma once

#include <string_view>

namespace lumadesk {

// The vfStandard rule: parts separated by "." compared as numbers (0 when not a number), left
// to right, once per part of the version in use; a shorter announced version repeats its last
// part.
bool IsNewerVersion(std::string_view versionInUse, std::string_view announcedVersion);

} // namespace lumadesk
