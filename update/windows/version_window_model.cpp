#include "update/windows/version_window_model.h"

#include "base/program_folder.h"
#include "update/core/file_version.h"

namespace lumadesk {

VersionWindowModel::VersionWindowModel()
    : VersionWindowModel(Sources{&FileVersionText, &ProgramPath, &ProgramFolder}) {}

VersionWindowModel::VersionWindowModel(Sources sources) : m_sources(std::move(sources)) {}

std::string VersionWindowModel::ShowOwnVersion() {
    m_versionText = m_sources.versionOf(m_sources.ownPath());
    return kTitlePrefix + m_versionText;
}

void VersionWindowModel::ShowCompanionVersion(const std::string& companionName) {
    // The name is appended as typed, after the folder and its separator, not joined as a path.
    const std::string path = (m_sources.programFolder() / "").string() + companionName;
    m_versionText = m_sources.versionOf(path);
}

} // namespace lumadesk
