/*
 * Decides from the environment and the command line whether Qt should be made to use xcb. A
 * platform chosen by the user wins over any sign of a Wayland session.
 */
#include "app/platform_choice.h"

#include <cstdlib>
#include <string_view>

namespace lumadesk {
namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty QT_QPA_PLATFORM does not pass for a
    // user's choice.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

std::optional<std::string> ForcedPlatform(const PlatformEnvironment& environment) {
    if (environment.qpaPlatform || environment.platformArgument) {
        return std::nullopt;
    }
    // Either sign is enough, as one variable may be set without the other.
    if (environment.waylandDisplay || environment.sessionType == "wayland") {
        return "xcb";
    }
    return std::nullopt;
}

PlatformEnvironment CurrentPlatformEnvironment(int argc, char** argv) {
    PlatformEnvironment environment{Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"),
                                    Variable("XDG_SESSION_TYPE"), false};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") {
            environment.platformArgument = true;
        }
    }
    return environment;
}

} // namespace lumadesk
