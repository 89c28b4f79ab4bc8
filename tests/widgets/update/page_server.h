#pragma once

#include <asio.hpp>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumadesk::test {

// An HTTP server on 127.0.0.1 and a free port that answers every request with one fixed
// response and closes; it keeps the requests it read.
class PageServer {
public:
    explicit PageServer(std::string response)
        : m_response(std::move(response)),
          m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        m_thread = std::thread([this] { Serve(); });
    }

    ~PageServer() {
        m_stopping = true;
        // Wake the blocking accept with a connection of our own.
        asio::error_code ignored;
        asio::ip::tcp::socket wake(m_io);
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
    }

    static std::string Page(const std::string& body) {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }

    std::vector<std::string> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Serve() {
        while (!m_stopping) {
            asio::error_code error;
            asio::ip::tcp::socket client(m_io);
            m_acceptor.accept(client, error);
            if (error || m_stopping)
                break;
            std::string request;
            asio::read_until(client, asio::dynamic_buffer(request), "\r\n\r\n", error);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            asio::write(client, asio::buffer(m_response), error);
            client.shutdown(asio::ip::tcp::socket::shutdown_both, error);
        }
    }

    std::string m_response;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::atomic<bool> m_stopping{false};
};

// A loopback port that nothing listens on: connections to it are refused.
inline std::uint16_t ClosedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

} // namespace lumadesk::test
