#pragma once

#include "tools/lumahost-demo/session.h"

#include <asio.hpp>

namespace lumadesk::demo {

// Accepts clients and gives each a Session. The connection table decides who makes room when
// the server is full or a peer holds too many connections, so a flood of idle or slow clients
// can neither exhaust the file descriptors nor keep real requests out.
class Server {
public:
    static constexpr std::size_t kMaxConnections = 256;

    Server(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint,
           const ServingContext& context);

    asio::ip::tcp::endpoint LocalEndpoint() const { return m_acceptor.local_endpoint(); }
    // Accepts no more connections; those already open go on.
    void StopAccepting();

private:
    void acceptNext();

    asio::io_context& m_io;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_backOff;
    const ServingContext& m_context;
};

} // namespace lumadesk::demo
