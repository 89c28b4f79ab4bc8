/*
 * Points XDG_RUNTIME_DIR at a new temporary folder when it is unset or empty, and undoes that on
 * destruction. A non-empty m_path marks that this object made the folder; g_private tells the rest
 * of the process.
 */
#include "private_runtime_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace lumadesk::demo {

namespace {

bool g_private = false;

} // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder() {
    const char* existing = std::getenv("XDG_RUNTIME_DIR");
    if (existing != nullptr && *existing != '\0') {
        return;
    }
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "lumahost-demo-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700, as the runtime folder must be.
    if (::mkdtemp(name.data()) == nullptr) {
        // With m_path still empty, the destructor removes nothing.
        return;
    }
    m_path = name.data();
    ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    g_private = true;
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        ::unsetenv("XDG_RUNTIME_DIR");
        g_private = false;
    }
}

bool RuntimeFolderIsPrivate() {
    return g_private;
}

} // namespace lumadesk::demo
