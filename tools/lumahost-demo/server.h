#pragma once

#include "tools/lumahost-demo/session.h"

#include <asio.hpp>

#include <atomic>
#include <memory>

namespace lumadesk::demo {

// Accepts clients and gives each a Session. Past kMaxConnections open connections it stops
// accepting for a moment and drops the connection that has waited longest for its command, so
// a flood of idle clients can neither exhaust the file descriptors nor keep real requests out.
class Server {
public:
    static constexpr int kMaxConnections = 256;

    Server(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint,
           const ServingContext& context);

    asio::ip::tcp::endpoint LocalEndpoint() const { return m_acceptor.local_endpoint(); }

private:
    void acceptNext();

    asio::io_context& m_io;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_backOff;
    const ServingContext& m_context;
    std::shared_ptr<std::atomic<int>> m_openConnections;
};

} // namespace lumadesk::demo
