/*
 * Locates the running executable through Linux's /proc/self/exe link.
 */
#include "base/program_folder.h"

#include <system_error>

namespace lumadesk {

std::filesystem::path ProgramPath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() {
    const auto path = ProgramPath();
    // If the link cannot be read, the working directory stands in.
    return path.empty() ? std::filesystem::current_path() : path.parent_path();
}

} // namespace lumadesk
