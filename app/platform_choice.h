#pragma once

#include <optional>
#include <string>

namespace lumadesk {

// The panel places its windows itself (centring, snapping, notices in a corner), which
// Wayland does not allow; on a Wayland session it therefore runs through XWayland unless the
// user chose a platform (QT_QPA_PLATFORM or -platform).
struct PlatformEnvironment {
    std::optional<std::string> qpaPlatform;    // QT_QPA_PLATFORM
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::optional<std::string> sessionType;    // XDG_SESSION_TYPE
    bool platformArgument = false;             // -platform on the command line
};

// The platform to force, or nothing to leave Qt's own choice.
std::optional<std::string> ForcedPlatform(const PlatformEnvironment& environment);

// Reads the process's environment and arguments.
PlatformEnvironment CurrentPlatformEnvironment(int argc, char** argv);

} // namespace lumadesk
