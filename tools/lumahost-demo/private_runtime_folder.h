#pragma once

#include <string>

namespace lumadesk::demo {

// Gives the process an empty runtime folder of its own (XDG_RUNTIME_DIR, mode 0700) when the
// environment names none, and removes it again. Child processes do not inherit it.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    // The folder made, or "" when the environment had one.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Whether XDG_RUNTIME_DIR names such a folder, which a child's environment leaves out.
bool RuntimeFolderIsPrivate();

} // namespace lumadesk::demo
