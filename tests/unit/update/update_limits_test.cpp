// The bounds of the update check: their values, and that the connect limit bounds the connect
// alone, apart from the one deadline of the whole check.
#include "tests/support/scripted_server.h"

#include "update/core/web_update_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;

TEST(UpdateLimits, TheUsualConnectLimitAndOneMinuteForTheWholeCheck) {
    // The hidden update window makes its agent with these defaults.
    const UpdateLimits defaults;
    EXPECT_EQ(defaults.connectTimeout, 21s);
    EXPECT_EQ(defaults.checkTimeout, 60s);
    EXPECT_EQ(defaults.maxPageBytes, 4u * 1024 * 1024);
    EXPECT_EQ(defaults.maxRedirections, 10);
}

// The whole check may take a minute: only the connect limit can end it within the bound checked
// here.
TEST(UpdateLimits, AnUnansweredConnectEndsAtTheConnectLimit) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
    }
    testing::UnansweringListener unanswering;
    UpdateLimits limits;
    limits.connectTimeout = 300ms;
    limits.checkTimeout = 60s;
    WebUpdateAgent agent(limits);
    agent.SetTestPortOverride(static_cast<std::uint16_t>(unanswering.port()));
    agent.ProductInfo.SetURL(
        "http://updates.orvex.example/downloads/orvex/updates/vudovozirarar.html");
    agent.ProductInfo.Version = "1.0.0.32";
    bool downloadError = false;
    agent.OnDownloadError = [&](WebUpdateAgent&) { downloadError = true; };

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(agent.CheckForNewVersion());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 30s);
    EXPECT_TRUE(downloadError);
}

} // namespace
} // namespace lumadesk
