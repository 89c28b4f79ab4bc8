// The start-up order, the error box's text and the choice of the window platform.
#include "app/application_title.h"
#include "app/platform_choice.h"
#include "app/startup_sequence.h"
#include "base/failure.h"

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

// Each entry holds two steps, and the expected events show them run back to back before the next
// entry starts. The main window's second step throws, its message goes to the handler, and the
// zoom and version windows are still created. The zoom entry's empty second step has to be passed
// over, not called.
TEST(CreateWindowsInOrder, EachReferenceIsSetBeforeItsCreationStepAndFailuresDoNotStopStartUp) {
    std::vector<std::string> events;
    std::vector<std::string> errors;
    const int* firstWindow = nullptr;
    const int* secondWindow = nullptr;
    int first = 1;
    int second = 2;
    CreateWindowsInOrder(
        {
            {[&] {
                 firstWindow = &first;
                 events.push_back("create main");
             },
             [&] {
                 events.push_back(firstWindow ? "main sees itself" : "main unset");
                 throw Failure("Lettura fallita");
             }},
            {[&] { events.push_back("create zoom"); }, {}},
            {[&] {
                 secondWindow = &second;
                 events.push_back("create version");
             },
             [&] {
                 // The first window's reference has to outlast the failure of its second step, or
                 // this would record "unset".
                 events.push_back(firstWindow && secondWindow ? "version sees both" : "unset");
             }},
        },
        [&](const std::string& message) {
            errors.push_back(message);
            events.push_back("error box");
        });
    EXPECT_EQ(events,
              (std::vector<std::string>{"create main", "main sees itself", "error box",
                                        "create zoom", "create version", "version sees both"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"Lettura fallita"}));
}

TEST(ErrorBoxText, AddsAFullStopAfterCharactersThatComeAfterIt) {
    struct Case {
        std::string message, shown;
    };
    // In these cases the last byte tells: '-' (0x2D) comes before the full stop (0x2E) and gets
    // none, '/' (0x2F) comes after it and does. The accented e ends in the byte 0xA8, which is
    // negative in a signed char, so a signed comparison would leave its stop out. An empty message
    // has no last byte and stays empty.
    for (const Case& c :
         {Case{"Access violation", "Access violation."}, Case{"JPEG error #42", "JPEG error #42."},
          Case{"Connection refused.", "Connection refused."}, Case{"Fatto!", "Fatto!"},
          Case{"(x)", "(x)"}, Case{"spazio ", "spazio "}, Case{"a/", "a/."}, Case{"a-", "a-"},
          Case{"", ""}, Case{"caff\xc3\xa8", "caff\xc3\xa8."}}) {
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
    }
}

TEST(ForcedPlatform, WaylandSessionsRunThroughXWaylandUnlessTheUserChose) {
    struct Case {
        PlatformEnvironment environment;
        std::optional<std::string> forced;
    };
    // Either Wayland value alone is enough for "xcb". A platform in the first field, or true in
    // the last, means the choice is already made and gives nothing, as an X11 session does.
    const Case cases[] = {
        {{std::nullopt, "wayland-0", "wayland", false}, "xcb"},
        {{std::nullopt, std::nullopt, "wayland", false}, "xcb"},
        {{std::nullopt, "wayland-0", std::nullopt, false}, "xcb"},
        {{"wayland", "wayland-0", "wayland", false}, std::nullopt},
        {{std::nullopt, "wayland-0", "wayland", true}, std::nullopt},
        {{std::nullopt, std::nullopt, "x11", false}, std::nullopt},
        {{"offscreen", std::nullopt, std::nullopt, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForcedPlatform(c.environment), c.forced);
    }
}

TEST(CurrentPlatformEnvironment, NoticesAPlatformArgument) {
    char program[] = "lumadesk";
    char option[] = "-platform";
    char value[] = "wayland";
    char* withArgument[] = {program, option, value};
    char* without[] = {program};
    EXPECT_TRUE(CurrentPlatformEnvironment(3, withArgument).platformArgument);
    EXPECT_FALSE(CurrentPlatformEnvironment(1, without).platformArgument);
}

} // namespace
} // namespace lumadesk
