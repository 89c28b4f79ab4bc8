#include "tests/support/page_server.h"

#include "update/core/web_update_agent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumadesk {
namespace {

using testing::HttpReply;
using testing::HttpReplyWithLength;
using testing::PageReply;
using testing::PageServer;
using testing::UpdatePageBody;
using Events = std::vector<std::string>;

constexpr const char* kPagePath = "/downloads/orvex/updates/vudovozirarar.html";
constexpr const char* kPageUrl =
    "http://updates.orvex.example/downloads/orvex/updates/vudovozirarar.html";

// An agent whose every connection reaches the test server, with its events written down.
class AgentTest : public ::testing::Test {
protected:
    AgentTest() : m_agent(limits()) {}

    static UpdateLimits limits() {
        UpdateLimits limits;
        limits.connectTimeout = std::chrono::seconds(20);
        limits.checkTimeout = std::chrono::seconds(30);
        return limits;
    }

    void SetUp() override {
        // A proxy of the machine must not take the test requests.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
        aimAtTestServer(m_agent);
        m_agent.ProductInfo.Version = "1.0.0.32";
    }

    // The agent asks the test server for the update page, and its events are recorded.
    void aimAtTestServer(WebUpdateAgent& agent) {
        agent.SetTestPortOverride(m_server.port());
        watch(agent);
        agent.ProductInfo.SetURL(kPageUrl);
    }

    void watch(WebUpdateAgent& agent) {
        agent.OnBeforeGetInfo = [this](WebUpdateAgent&) { m_events.push_back("OnBeforeGetInfo"); };
        agent.OnDownload = [this](WebUpdateAgent&, std::int32_t total, std::int32_t downloaded) {
            m_events.push_back("OnDownload " + std::to_string(total) + " " +
                               std::to_string(downloaded));
        };
        agent.OnDownloadError = [this](WebUpdateAgent&) { m_events.push_back("OnDownloadError"); };
        agent.OnAfterGetInfo = [this](WebUpdateAgent&) { m_events.push_back("OnAfterGetInfo"); };
        agent.OnNoUpdateFound = [this](WebUpdateAgent&) { m_events.push_back("OnNoUpdateFound"); };
        agent.OnUpdateAvailable = [this](WebUpdateAgent&, const std::string& actual,
                                         const std::string& announced, bool& canUpdate) {
            m_events.push_back("OnUpdateAvailable " + actual + " " + announced);
            canUpdate = m_answer;
        };
    }

    void servePage(const std::string& reply, const std::string& path = kPagePath) {
        m_server.setReply(path, {.bytes = reply});
    }

    // Events of the last check without the OnDownload lines.
    Events outcome() const {
        Events kept;
        for (const auto& event : m_events) {
            if (event.rfind("OnDownload ", 0) != 0) {
                kept.push_back(event);
            }
        }
        return kept;
    }

    PageServer m_server;
    WebUpdateAgent m_agent;
    Events m_events;
    bool m_answer = false;
};

const Events kFailedRead = {"OnBeforeGetInfo", "OnDownloadError", "OnAfterGetInfo",
                            "OnDownloadError"};

TEST_F(AgentTest, SendsExactlyTheUpdateRequest) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    m_agent.CheckForNewVersion();
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0], std::string("GET ") + kPagePath +
                                          " HTTP/1.0\r\n"
                                          "Host: updates.orvex.example\r\n"
                                          "User-Agent: TmxWebUpdate\r\n"
                                          "Accept: */*\r\n\r\n");
}

TEST_F(AgentTest, ThroughTheProxyOfTheEnvironment) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    m_agent.SetTestPortOverride(0);
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(m_server.port())).c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    m_agent.CheckForNewVersion();
    ::unsetenv("http_proxy");
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0], std::string("GET ") + kPageUrl +
                                          " HTTP/1.0\r\n"
                                          "Host: updates.orvex.example\r\n"
                                          "User-Agent: TmxWebUpdate\r\n"
                                          "Accept: */*\r\n\r\n");
    EXPECT_EQ(outcome().back(), "OnNoUpdateFound");
}

TEST_F(AgentTest, CredentialsGoOnlyToAServerThatAsks) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    m_agent.UserName = "operatore";
    m_agent.Password = "segreta";
    m_agent.CheckForNewVersion();
    EXPECT_EQ(m_server.requests().back().find("Authorization"), std::string::npos);

    m_server.setReply(kPagePath,
                      {.bytes = "", .authorizedBytes = HttpReplyWithLength(UpdatePageBody("2.0"))});
    m_events.clear();
    m_agent.CheckForNewVersion();
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].find("Authorization: Basic b3BlcmF0b3JlOnNlZ3JldGE=\r\n"),
              std::string::npos);
    EXPECT_EQ(outcome().back(), "OnUpdateAvailable 1.0.0.32 2.0");
}

TEST_F(AgentTest, NewerVersionAskedAndAnsweredNo) {
    const std::string body = UpdatePageBody("1.0.0.33");
    servePage(HttpReplyWithLength(body));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    const std::string size = std::to_string(body.size());
    EXPECT_EQ(m_events, (Events{"OnBeforeGetInfo", "OnDownload " + size + " " + size,
                                "OnAfterGetInfo", "OnUpdateAvailable 1.0.0.32 1.0.0.33"}));
    EXPECT_EQ(m_agent.PageInfo.ProductName, "ORVEX Lumadesk");
    EXPECT_EQ(m_agent.PageInfo.Version, "1.0.0.33");
    EXPECT_FALSE(m_agent.Busy());
}

TEST_F(AgentTest, ConsentIsTheOnlyTrueOutcome) {
    servePage(HttpReplyWithLength(UpdatePageBody("2.0")));
    m_answer = true;
    EXPECT_TRUE(m_agent.CheckForNewVersion());
    m_agent.OnUpdateAvailable = nullptr; // without a handler CanUpdate stays as it came in
    EXPECT_TRUE(m_agent.CheckForNewVersion());
}

TEST_F(AgentTest, SameVersionIsNoUpdate) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnNoUpdateFound"}));
}

TEST_F(AgentTest, MissingRequiredTagFailsTheCheck) {
    servePage(HttpReplyWithLength("<META NAME=\"mxProduct\" CONTENT=\"ORVEX Lumadesk\">\n"));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}));
    EXPECT_EQ(m_agent.PageInfo.ProductName, "ORVEX Lumadesk");
}

TEST_F(AgentTest, ErrorStatusBodiesAreReadAsPages) {
    servePage(HttpReplyWithLength(UpdatePageBody("3.0"), "404 Not Found"));
    m_agent.CheckForNewVersion();
    EXPECT_EQ(outcome().back(), "OnUpdateAvailable 1.0.0.32 3.0");

    servePage(HttpReplyWithLength("<html><body>Internal error</body></html>",
                                  "500 Internal Server Error"));
    m_events.clear();
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}));
}

TEST_F(AgentTest, UnreachableServerRaisesTheErrorTwice) {
    std::uint16_t closedPort = 0;
    {
        PageServer gone;
        closedPort = gone.port();
    }
    m_agent.SetTestPortOverride(closedPort);
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(m_events, kFailedRead);
}

TEST_F(AgentTest, EmptyBodyFailsTheRead) {
    servePage(HttpReply(""));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(m_events, kFailedRead);
}

TEST_F(AgentTest, UnusableAddressesFailWithoutAConnection) {
    for (const char* url :
         {"https://updates.orvex.example/p.html", "http://updates.orvex.example:80/p",
          "http://updates.orvex.example", "/p.html"}) {
        m_events.clear();
        m_agent.ProductInfo.SetURL(url);
        EXPECT_FALSE(m_agent.CheckForNewVersion());
        EXPECT_EQ(m_events, kFailedRead) << url;
    }
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(AgentTest, BlocksOfAtMost1025Bytes) {
    const std::string body = UpdatePageBody("1.0.0.32") + std::string(5000, ' ');
    servePage(HttpReplyWithLength(body));
    int pendingEventRuns = 0;
    m_agent.ProcessPendingEvents = [&] { ++pendingEventRuns; };
    std::vector<std::int32_t> downloaded;
    m_agent.OnDownload = [&](WebUpdateAgent&, std::int32_t total, std::int32_t sofar) {
        EXPECT_EQ(total, static_cast<std::int32_t>(body.size()));
        downloaded.push_back(sofar);
    };
    m_agent.CheckForNewVersion();
    ASSERT_FALSE(downloaded.empty());
    EXPECT_EQ(downloaded.back(), static_cast<std::int32_t>(body.size()));
    std::int32_t before = 0;
    for (const std::int32_t sofar : downloaded) {
        EXPECT_GT(sofar - before, 0);
        EXPECT_LE(sofar - before, 1025);
        before = sofar;
    }
    EXPECT_GE(downloaded.size(), (body.size() + 1024) / 1025);
    EXPECT_EQ(pendingEventRuns, static_cast<int>(downloaded.size()));
}

TEST_F(AgentTest, WithoutContentLengthTheTotalOfThePreviousResponseStays) {
    servePage(HttpReply(UpdatePageBody("1.0.0.32")));
    m_agent.CheckForNewVersion();
    const std::string size = std::to_string(UpdatePageBody("1.0.0.32").size());
    EXPECT_EQ(m_events[1], "OnDownload 0 " + size); // nothing announced before

    const std::string announced = HttpReplyWithLength(UpdatePageBody("1.0.0.32"));
    servePage(announced);
    m_agent.CheckForNewVersion();
    servePage(HttpReply(UpdatePageBody("1.0.0.32")));
    m_events.clear();
    m_agent.CheckForNewVersion();
    EXPECT_EQ(m_events[1], "OnDownload " + size + " " + size);
    EXPECT_EQ(m_agent.Total, static_cast<std::int32_t>(UpdatePageBody("1.0.0.32").size()));
}

TEST_F(AgentTest, ContentLengthThatIsNotDecimalFailsWithoutTheTransferError) {
    for (const char* value : {"12x", "abc", "0x20", "", "99999999999"}) {
        servePage(
            HttpReply(UpdatePageBody("2.0"), std::string("Content-Length: ") + value + "\r\n"));
        m_events.clear();
        EXPECT_FALSE(m_agent.CheckForNewVersion());
        EXPECT_EQ(m_events, (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}))
            << value;
    }
}

TEST_F(AgentTest, TheBodyEndsAtItsContentLength) {
    const std::string first = "<META NAME=\"mxProduct\" CONTENT=\"P\">\r\n";
    const std::string rest = "<META NAME=\"mxVersion\" CONTENT=\"9\">\r\n";
    servePage(HttpReply(first + rest, "Content-Length: " + std::to_string(first.size()) + "\r\n"));
    m_agent.CheckForNewVersion();
    EXPECT_EQ(m_agent.Downloaded, static_cast<std::int32_t>(first.size()));
    EXPECT_EQ(m_agent.PageInfo.Version, "");
}

TEST_F(AgentTest, FollowsARedirectionToAnotherHost) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0", "http://mirror.orvex.example/next.html")));
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.40")), "/next.html");
    m_agent.CheckForNewVersion();
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "GET /next.html HTTP/1.0\r\nHost: mirror.orvex.example\r\n"
                           "User-Agent: TmxWebUpdate\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(outcome().back(), "OnUpdateAvailable 1.0.0.32 1.0.0.40");
    EXPECT_EQ(m_agent.PageInfo.Redirection, "");
}

TEST_F(AgentTest, AnUnreadableRedirectionFailsTheCheck) {
    servePage(
        HttpReplyWithLength(UpdatePageBody("1.0", "http://mirror.orvex.example/missing.html")));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), kFailedRead);
    EXPECT_EQ(m_agent.PageInfo.ProductName, "");
    EXPECT_EQ(m_agent.PageInfo.Redirection, "http://mirror.orvex.example/missing.html");
}

TEST_F(AgentTest, ARedirectionLoopEndsAfterTenRedirections) {
    servePage(HttpReplyWithLength(UpdatePageBody("9.0", kPageUrl)));
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(m_server.requests().size(), 1u + UpdateLimits::kMaxRedirections);
    EXPECT_EQ(outcome(), kFailedRead);
    EXPECT_EQ(m_agent.PageInfo.Version, "");
}

TEST_F(AgentTest, APageOverTheBodyBoundFails) {
    UpdateLimits small = limits();
    small.maxPageBytes = 4096;
    WebUpdateAgent agent(small);
    aimAtTestServer(agent);
    const std::string page = UpdatePageBody("2.0");
    servePage(HttpReply(page + std::string(4096 - page.size(), ' ')));
    agent.CheckForNewVersion();
    EXPECT_EQ(outcome().back(), "OnUpdateAvailable 0.0.0.0 2.0");

    m_server.setReply(kPagePath, {.bytes = HttpReply(page), .endless = true});
    m_events.clear();
    EXPECT_FALSE(agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), kFailedRead);
}

TEST_F(AgentTest, ASilentServerFailsAtTheCheckTimeout) {
    UpdateLimits quick = limits();
    quick.checkTimeout = std::chrono::milliseconds(300);
    WebUpdateAgent agent(quick);
    aimAtTestServer(agent);
    m_server.setReply(kPagePath, {.bytes = "", .silent = true});
    EXPECT_FALSE(agent.CheckForNewVersion());
    EXPECT_EQ(m_events, kFailedRead);
}

// The page names /r1, /r1 names /r2 and so on; /r<pages-1> announces 2.0.
void serveRedirectionChain(PageServer& server, int pages, PageReply reply = {}) {
    for (int i = 0; i < pages; ++i) {
        const std::string path = i == 0 ? kPagePath : "/r" + std::to_string(i);
        const std::string next =
            i + 1 < pages ? "http://mirror.orvex.example/r" + std::to_string(i + 1) : "";
        reply.bytes = HttpReplyWithLength(UpdatePageBody(next.empty() ? "2.0" : "1.0", next));
        server.setReply(path, reply);
    }
}

// Every page read moves the agent's clock on; the deadline counts from the check's start.
TEST_F(AgentTest, OneDeadlineCoversTheWholeCheck) {
    struct Case {
        int secondsPerPage;
        std::size_t requests;
        Events outcome;
    };
    serveRedirectionChain(m_server, 5);
    for (const Case& test :
         {Case{10, 5, {"OnBeforeGetInfo", "OnAfterGetInfo", "OnUpdateAvailable 1.0.0.32 2.0"}},
          Case{25, 3, kFailedRead}}) {
        UpdateLimits minute = limits();
        minute.checkTimeout = std::chrono::seconds(60);
        WebUpdateAgent agent(minute);
        aimAtTestServer(agent);
        agent.ProductInfo.Version = "1.0.0.32";
        std::chrono::steady_clock::time_point now{};
        agent.SetClock([&] { return now; });
        // A page has taken its time once its whole announced length is in.
        agent.OnDownload = [&](WebUpdateAgent&, std::int32_t total, std::int32_t downloaded) {
            if (downloaded == total) {
                now += std::chrono::seconds(test.secondsPerPage);
            }
        };
        const std::size_t before = m_server.requests().size();
        m_events.clear();
        agent.CheckForNewVersion();
        EXPECT_EQ(m_server.requests().size() - before, test.requests) << test.secondsPerPage;
        EXPECT_EQ(outcome(), test.outcome) << test.secondsPerPage;
    }
}

// Each page alone comes well within the time-out; together they pass it, the third one in the
// middle of its transfer.
TEST_F(AgentTest, ASlowlyRedirectingServerFailsAtTheOneDeadline) {
    serveRedirectionChain(m_server, 5, {.delay = std::chrono::milliseconds(150)});
    UpdateLimits quick = limits();
    quick.checkTimeout = std::chrono::milliseconds(400);
    WebUpdateAgent agent(quick);
    aimAtTestServer(agent);
    EXPECT_FALSE(agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), kFailedRead);
    EXPECT_LE(m_server.requests().size(), 3u);
}

// The server keeps every connection open after its reply: only the announced length can end
// each body before the check's deadline.
TEST_F(AgentTest, ABodyEndsAtItsContentLengthWhileTheConnectionStaysOpen) {
    serveRedirectionChain(m_server, 2, {.holdOpen = true});
    UpdateLimits quick = limits();
    quick.checkTimeout = std::chrono::seconds(3);
    WebUpdateAgent agent(quick);
    aimAtTestServer(agent);
    agent.CheckForNewVersion();
    EXPECT_EQ(outcome(),
              (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnUpdateAvailable 0.0.0.0 2.0"}));
}

// A check time-out longer than the test may run: an announced empty body must end the read
// by itself, as the empty page it is.
TEST_F(AgentTest, AnAnnouncedEmptyBodyEndsTheReadWhileTheConnectionStaysOpen) {
    UpdateLimits endless = limits();
    endless.checkTimeout = std::chrono::hours(1);
    WebUpdateAgent agent(endless);
    aimAtTestServer(agent);
    m_server.setReply(kPagePath,
                      {.bytes = HttpReply("", "Content-Length: 0\r\n"), .holdOpen = true});
    EXPECT_FALSE(agent.CheckForNewVersion());
    EXPECT_EQ(m_events, kFailedRead);
}

// A challenge without a body is not the page: curl answers it with the credentials.
TEST_F(AgentTest, AnEmptyChallengeIsAnsweredWithTheCredentials) {
    m_agent.UserName = "operatore";
    m_agent.Password = "segreta";
    m_server.setReply(kPagePath, {.authorizedBytes = HttpReplyWithLength(UpdatePageBody("2.0")),
                                  .challenge = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: "
                                               "Basic realm=\"updates\"\r\nContent-Length: "
                                               "0\r\n\r\n"});
    m_agent.CheckForNewVersion();
    EXPECT_EQ(m_server.requests().size(), 2u);
    EXPECT_EQ(outcome().back(), "OnUpdateAvailable 1.0.0.32 2.0");
}

TEST_F(AgentTest, ANestedCheckReturnsAtOnce) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    bool nested = true;
    m_agent.ProcessPendingEvents = [&] { nested = m_agent.CheckForNewVersion(); };
    m_agent.CheckForNewVersion();
    EXPECT_FALSE(nested);
    EXPECT_EQ(outcome(), (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnNoUpdateFound"}));
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(AgentTest, AFailureInAHandlerLeavesTheCheckAndClearsTheBusyMark) {
    servePage(HttpReplyWithLength(UpdatePageBody("1.0.0.32")));
    m_agent.OnDownload = [](WebUpdateAgent&, std::int32_t, std::int32_t) {
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(m_agent.CheckForNewVersion(), std::runtime_error);
    EXPECT_FALSE(m_agent.Busy());
    m_agent.OnDownload = nullptr;
    m_events.clear();
    m_agent.CheckForNewVersion();
    EXPECT_EQ(outcome().back(), "OnNoUpdateFound");
}

TEST_F(AgentTest, ACancelledTransferFailsWithoutTheTransferError) {
    servePage(HttpReply(UpdatePageBody("2.0") + std::string(10000, ' ')));
    m_agent.ProcessPendingEvents = [&] { m_agent.Cancel(); };
    EXPECT_FALSE(m_agent.CheckForNewVersion());
    EXPECT_EQ(outcome(), (Events{"OnBeforeGetInfo", "OnAfterGetInfo", "OnDownloadError"}));
}

} // namespace
} // namespace lumadesk
