/*
 * Runs a small blocking HTTP server on one background thread, so that a test can dictate its
 * replies. The constructor listens and starts serve(), which takes connections one after another
 * and hands them to answer(); that logs the request, looks its path up in the reply table and
 * plays what it finds. Table and log are shared with the test's thread under m_mutex, while
 * m_stopping ends the waits in waitReadable.
 */
#include "tests/support/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lumadesk::testing {

namespace {

// Waits for `fd` to become readable, checking now and then whether the server stops.
bool waitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd entry{fd, POLLIN, 0};
        // The 50 ms limit bounds how long a stop goes unnoticed. A hang-up also counts as ready
        // and shows in the accept or recv that follows.
        const int ready = ::poll(&entry, 1, 50);
        if (ready > 0) {
            return true;
        }
        if (ready < 0) {
            return false;
        }
    }
    return false;
}

} // namespace

PageServer::PageServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("page server cannot listen");
    }
    // The bind asked for port 0; getsockname has since overwritten `address` with the port the
    // system assigned.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

PageServer::~PageServer() {
    // The flag comes before the join, or serve() would keep waiting; the listener is closed after
    // it, since the thread polls that descriptor until it ends.
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

void PageServer::setReply(const std::string& path, PageReply reply) {
    const std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::vector<std::string> PageServer::requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void PageServer::serve() {
    while (waitReadable(m_listener, m_stopping)) {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection >= 0) {
            answer(connection);
            ::close(connection);
        }
    }
}

void PageServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && waitReadable(connection, m_stopping)) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    PageReply reply;
    {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        // The path is the second word of the request line (or the whole address via a proxy).
        const std::size_t start = request.find(' ') + 1;
        // For "GET /a HTTP/1.0" start is 4 and the next space is at 6, so the path is the 2
        // characters "/a".
        std::string path = request.substr(start, request.find(' ', start) - start);
        if (path.rfind("http://", 0) == 0) {
            path = path.substr(path.find('/', 7));
        }
        if (const auto found = m_replies.find(path); found != m_replies.end()) {
            reply = found->second;
        }
    }
    if (!reply.authorizedBytes.empty()) {
        // The leading CR LF ties the match to the start of a header line; the name is compared
        // case-sensitively.
        reply.bytes = request.find("\r\nAuthorization: ") != std::string::npos
                          ? reply.authorizedBytes
                          : reply.challenge;
    }
    // The lock is already released here, so a slow reply doesn't block setReply() or requests().
    std::this_thread::sleep_for(reply.delay);
    if (reply.silent || reply.holdOpen) {
        ::send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
        while (waitReadable(connection, m_stopping) && ::recv(connection, buffer, 1, 0) > 0) {
        }
        return;
    }
    ::send(connection, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
    const std::string filler(4096, 'x');
    // MSG_NOSIGNAL turns a write to a departed client into a failed send, which ends the loop,
    // instead of a SIGPIPE that would kill the test program.
    while (reply.endless && !m_stopping &&
           ::send(connection, filler.data(), filler.size(), MSG_NOSIGNAL) > 0) {
    }
    // Close gracefully: no reset may cut the reply short.
    ::shutdown(connection, SHUT_WR);
    while (waitReadable(connection, m_stopping) &&
           ::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
}

std::string HttpReply(const std::string& body, const std::string& header,
                      const std::string& status) {
    // Each line in `header` must bring its own CR LF; the one added after it is the blank line
    // that ends the header.
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\n" + header + "\r\n" + body;
}

std::string HttpReplyWithLength(const std::string& body, const std::string& status) {
    return HttpReply(body, "Content-Length: " + std::to_string(body.size()) + "\r\n", status);
}

std::string UpdatePageBody(const std::string& version, const std::string& redirection) {
    std::string body = "<html><head>\r\n"
                       "<META NAME=\"mxProduct\" CONTENT=\"ORVEX Lumadesk\">\r\n"
                       "<META NAME=\"mxVersion\" CONTENT=\"" +
                       version + "\">\r\n";
    if (!redirection.empty()) {
        body += "<META NAME=\"mxRedirection\" CONTENT=\"" + redirection + "\">\r\n";
    }
    return body + "</head><body></body></html>\r\n";
}

} // namespace lumadesk::testing
