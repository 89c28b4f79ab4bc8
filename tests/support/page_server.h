#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumadesk::testing {

// What the server does with one request, chosen by the request's path.
struct PageReply {
    std::string bytes;     // sent as they stand: status line, header and body
    bool silent = false;   // send nothing and hold the connection until the client leaves
    bool endless = false;  // after `bytes`, keep sending until the client leaves
    bool holdOpen = false; // after `bytes`, keep the connection open until the client leaves
    std::chrono::milliseconds delay{0}; // waited before answering
    // When set, requests without an Authorization header get `challenge` instead.
    std::string authorizedBytes;
    std::string challenge = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic "
                            "realm=\"updates\"\r\nContent-Length: 12\r\n\r\nUnauthorized";
};

// An HTTP server on 127.0.0.1 with an ephemeral port, one connection at a time. It records
// every request as received (up to the blank line) and answers from its table; paths not
// in the table get an empty close.
class PageServer {
public:
    PageServer();
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::uint16_t port() const { return m_port; }
    void setReply(const std::string& path, PageReply reply);
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int connection);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::map<std::string, PageReply> m_replies;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A reply with a status line, the given extra header lines and the body.
std::string HttpReply(const std::string& body, const std::string& header = "",
                      const std::string& status = "200 OK");

// A reply whose header carries the Content-Length of the body.
std::string HttpReplyWithLength(const std::string& body, const std::string& status = "200 OK");

// An update page announcing `version` (and naming `redirection`, when given).
std::string UpdatePageBody(const std::string& version, const std::string& redirection = "");

} // namespace lumadesk::testing
