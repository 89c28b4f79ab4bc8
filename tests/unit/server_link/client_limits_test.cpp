// The limits that keep a silent scanning server from holding the panel: their values, and that
// each bounds its own wait and not the other's.
#include "tests/support/scripted_server.h"

#include "base/failure.h"
#include "server_link/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kTimedOut = "Socket Error # 10060\r\nConnection timed out.";

// How long the call took to fail, and with what text.
template <typename Call> std::pair<Clock::duration, std::string> failureOf(Call call) {
    const auto start = Clock::now();
    try {
        call();
    } catch (const Failure& failure) {
        return {Clock::now() - start, failure.what()};
    }
    return {Clock::now() - start, "no failure"};
}

TEST(ClientLimits, TheUsualConnectLimitAndTwoMinutesOfSilence) {
    // Every client the panel and lumadesk-cli make takes these defaults.
    const ClientTimeouts defaults;
    EXPECT_EQ(defaults.connect, 21s);
    EXPECT_EQ(defaults.replySilence, 120s);
}

// Each wait gives up at its own limit; a wait that took the other, far longer limit would end
// long after the bound checked here.
TEST(ClientLimits, TheConnectAndTheReplyEachWaitForTheirOwnLimit) {
    testing::UnansweringListener unanswering;
    TcpClient connecting({.connect = 300ms, .replySilence = 60s});
    connecting.setPort(unanswering.port());
    const auto [connectTook, connectFailure] = failureOf([&] { connecting.ConnectClient(); });
    EXPECT_EQ(connectFailure, kTimedOut);
    EXPECT_GE(connectTook, 300ms);
    EXPECT_LT(connectTook, 30s);

    testing::ScriptedServer silent({{.ending = testing::ScriptedServer::Ending::Silence}});
    TcpClient waiting({.connect = 60s, .replySilence = 300ms});
    waiting.setPort(silent.port());
    waiting.ConnectClient();
    waiting.SendLine("LST:");
    const auto [replyTook, replyFailure] = failureOf([&] { waiting.ReceiveLine(); });
    EXPECT_EQ(replyFailure, kTimedOut);
    EXPECT_GE(replyTook, 300ms);
    EXPECT_LT(replyTook, 30s);
}

} // namespace
} // namespace lumadesk
