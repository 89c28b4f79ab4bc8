#pragma once

#include <filesystem>

namespace lumadesk {

// The running executable, and the folder that holds it: fetched images are stored there and
// the companion executable is looked up there.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();

} // namespace lumadesk
