// The TCP client against scripted servers: bytes on the wire, reply framing and failures.
#include "tests/support/free_port.h"
#include "tests/support/scripted_server.h"

#include "base/failure.h"
#include "server_link/tcp_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace lumadesk {
namespace {

using testing::ClosedPort;
using testing::ScriptedServer;
using Ending = ScriptedServer::Ending;
using namespace std::chrono_literals;

// A completed action gives "no failure", so a failure that does not come shows as a plain
// mismatch.
std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

ClientTimeouts shortTimeouts() {
    return {.connect = 2s, .replySilence = 300ms};
}

TEST(TcpClient, SendsTheLineWithCrLfAndReadsTheFirstReplyLine) {
    // Only the first line is asked for; the second stays unread, and closing must still work with
    // it pending.
    ScriptedServer server({{.reply = "first\r\nsecond\r\n"}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    EXPECT_TRUE(client.IsConnected());
    client.SendLine("SCN:idpostaz_");
    EXPECT_EQ(client.ReceiveLine(), "first");
    client.CloseClient();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(server.command(0), "SCN:idpostaz_\r\n");
    EXPECT_TRUE(server.clientClosed(0));
}

TEST(TcpClient, LocalhostInAnyCaseIsTheLoopbackAddress) {
    for (const char* host : {"LOCALHOST", "localhost", "LocalHost"}) {
        ScriptedServer server({{.reply = "ok\n"}});
        TcpClient client;
        client.setHost(host);
        client.setPort(server.port());
        client.ConnectClient();
        client.SendLine("LST:");
        EXPECT_EQ(client.ReceiveLine(), "ok") << host;
    }
}

TEST(TcpClient, ReplyLineLimits) {
    // The limit of 16384 counts the text without its line feed: that many characters are returned
    // whole, and one more fails even when the line feed follows at once.
    const std::string limit(16384, 'x');
    struct Case {
        std::string reply;
        Ending ending;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {limit + "\n", Ending::Close, limit},
        {limit + "x\n", Ending::Close, "Max line length exceeded."},
        // An endless line fails as soon as it is too long, not at the silence limit.
        {limit + "x", Ending::Silence, "Max line length exceeded."},
        {"no line feed", Ending::Close, "Connection Closed Gracefully."},
        {"", Ending::Close, "Connection Closed Gracefully."},
        {"cut", Ending::Reset, "Socket Error # 10054\r\nConnection reset by peer."},
        {"", Ending::Silence, "Socket Error # 10060\r\nConnection timed out."},
    };
    for (const auto& c : cases) {
        ScriptedServer server({{.reply = c.reply, .ending = c.ending}});
        TcpClient client(shortTimeouts());
        client.setPort(server.port());
        client.ConnectClient();
        client.SendLine("LST:");
        std::string outcome;
        // The returned line and the failure text go into one string, so a single table can hold
        // both kinds of outcome.
        try {
            outcome = client.ReceiveLine();
        } catch (const Failure& failure) {
            outcome = failure.what();
        }
        EXPECT_EQ(outcome, c.outcome) << c.reply.substr(0, 20);
    }
}

TEST(TcpClient, ServerCloseSeenByAReadClosesTheClient) {
    ScriptedServer server({{.reply = "partial"}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    client.SendLine("LST:");
    EXPECT_THROW(client.ReceiveLine(), Failure);
    // An orderly close seen while reading ends the connection on this side too, and the unfinished
    // line is not returned.
    EXPECT_FALSE(client.IsConnected());
    client.CloseClient(); // nothing to do, nothing thrown
}

TEST(TcpClient, FailuresWhileTheConnectionStandsLeaveItOpen) {
    ScriptedServer server({{.reply = "x", .ending = Ending::Reset}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    client.SendLine("LST:");
    EXPECT_THROW(client.ReceiveLine(), Failure);
    EXPECT_TRUE(client.IsConnected());
    // After a reset the caller has to close the client before connecting again, because
    // ConnectClient refuses one that still counts as connected.
    EXPECT_EQ(failureText([&] { client.ConnectClient(); }), "Already connected.");
}

TEST(TcpClient, ReceiveUntilClosedHandsOnBufferedBytesFirstInPiecesOfAtMost1024) {
    std::string file(100000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide 1024, so a piece that is
        // lost, doubled or out of place shows up in the comparison.
        file[i] = static_cast<char>(i * 31 % 251);
    }
    // Line and file come in one reply, so ReceiveLine may already have read file bytes behind the
    // line feed. Those have to be handed on before anything new from the socket, or the start of
    // the file would be missing.
    ScriptedServer server({{.reply = "line\n" + file}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    client.SendLine("PIC:x");
    EXPECT_EQ(client.ReceiveLine(), "line");
    std::string received;
    std::size_t largestPieceAfterTheFirst = 0;
    bool first = true;
    while (client.IsConnected()) {
        client.ReceiveUntilClosed([&](const char* data, std::size_t size) {
            // The first piece is left out of the size check, as it may be the bytes buffered
            // behind the line rather than one read from the socket.
            if (!first) {
                largestPieceAfterTheFirst = std::max(largestPieceAfterTheFirst, size);
            }
            first = false;
            received.append(data, size);
        });
    }
    EXPECT_EQ(received, file);
    EXPECT_LE(largestPieceAfterTheFirst, TcpClient::kRecvBufferSize);
}

TEST(TcpClient, ResetDuringAFileHandsOnEveryByteThenFails) {
    const std::string sent(5000, 'z');
    ScriptedServer server({{.reply = sent, .ending = Ending::Reset}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    client.SendLine("PIC:x");
    server.command(0);
    std::string received;
    // The bytes are collected outside the action, so what the callback was given before the
    // failure is still there to compare afterwards.
    const auto text = failureText([&] {
        client.ReceiveUntilClosed(
            [&](const char* data, std::size_t size) { received.append(data, size); });
    });
    // The reset may overtake bytes still in flight on some systems; never more than were sent.
    EXPECT_EQ(text, "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_EQ(received, sent.substr(0, received.size()));
}

TEST(TcpClient, ConnectFailures) {
    TcpClient refused(shortTimeouts());
    refused.setPort(ClosedPort());
    EXPECT_EQ(failureText([&] { refused.ConnectClient(); }),
              "Socket Error # 10061\r\nConnection refused.");
    EXPECT_FALSE(refused.IsConnected());

    TcpClient unknown(shortTimeouts());
    // The .invalid top-level domain is reserved and does not resolve, so the lookup itself fails.
    unknown.setHost("no-such-host.invalid");
    EXPECT_EQ(failureText([&] { unknown.ConnectClient(); }),
              "Socket Error # 11001\r\nHost not found.");

    TcpClient badPort(shortTimeouts());
    // Ports end at 65535. Cut to 16 bits, 70000 would become 4464 and reach for an unrelated port.
    // setPort accepts the number, and the failure comes from ConnectClient.
    badPort.setPort(70000);
    EXPECT_EQ(failureText([&] { badPort.ConnectClient(); }),
              "Socket Error # 10049\r\nCannot assign requested address.");
}

TEST(TcpClient, AConnectThatTimedOutLeavesNothingBehindForTheNextOne) {
    testing::UnansweringListener silent;
    ScriptedServer server({{.reply = "after\n"}});
    TcpClient client({.connect = 200ms, .replySilence = 2s});
    client.setPort(silent.port());
    EXPECT_EQ(failureText([&] { client.ConnectClient(); }),
              "Socket Error # 10060\r\nConnection timed out.");
    EXPECT_FALSE(client.IsConnected());

    // The abandoned attempt must not reach into this call's state (under ASan its completion
    // would write into the finished call's stack frame).
    client.setPort(server.port());
    // The same client connects again without a CloseClient in between, since a timed-out attempt
    // does not count as connected.
    client.ConnectClient();
    client.SendLine("LST:");
    EXPECT_EQ(client.ReceiveLine(), "after");
}

TEST(TcpClient, ConnectDropsWhatTheLastConnectionLeftUnread) {
    // "left over" may already sit in the client's buffer when the connection is closed. If
    // connecting did not drop it, the second ReceiveLine would join it to the new reply and return
    // "left overtwo".
    ScriptedServer server({{.reply = "one\nleft over"}, {.reply = "two\n"}});
    TcpClient client;
    client.setPort(server.port());
    client.ConnectClient();
    client.SendLine("LST:");
    EXPECT_EQ(client.ReceiveLine(), "one");
    client.CloseClient();
    client.ConnectClient();
    client.SendLine("LST:");
    EXPECT_EQ(client.ReceiveLine(), "two");
}

} // namespace
} // namespace lumadesk
