#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace lumadesk {

// The version window's state and its two actions, apart from its controls. Where versions
// come from is injectable, so the actions are testable against files of a test's choosing.
class VersionWindowModel {
public:
    struct Sources {
        std::function<std::string(const std::filesystem::path&)> versionOf;
        std::function<std::filesystem::path()> ownPath;
        std::function<std::filesystem::path()> programFolder;
    };

    static constexpr const char* kTitlePrefix = "ORVEX Lumadesk - ";

    VersionWindowModel();
    explicit VersionWindowModel(Sources sources);

    void SetSources(Sources sources) { m_sources = std::move(sources); }

    // The label's text: the last version produced.
    const std::string& VersionText() const { return m_versionText; }

    // The panel's own version into the label; gives the main window's title.
    std::string ShowOwnVersion();
    // The version of `companionName` in the program's folder into the label.
    void ShowCompanionVersion(const std::string& companionName);

private:
    Sources m_sources;
    std::string m_versionText = "lblfileversion";
};

} // namespace lumadesk
