/*
 * Runs the accept loop, with one accept pending at a time. Each new connection becomes a Session,
 * is entered in the connection table and started, and whichever connection the table gives up for
 * it is evicted. A failed accept pauses the loop on a timer; closing the acceptor ends it.
 */
#include "server.h"

#include "tools/lumahost-demo/connection_table.h"
#include "tools/lumahost-demo/request_log.h"

namespace lumadesk::demo {

Server::Server(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint,
               const ServingContext& context)
    : m_io(io), m_acceptor(io), m_backOff(io), m_context(context) {
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    acceptNext();
}

void Server::StopAccepting() {
    // The handler captures this, so the Server must outlive the io_context's pending work.
    asio::post(m_acceptor.get_executor(), [this] {
        std::error_code ignored;
        m_acceptor.close(ignored);
        m_backOff.cancel();
    });
}

void Server::acceptNext() {
    // A strand per socket keeps one connection's handlers from overlapping when several threads
    // run the io_context.
    m_acceptor.async_accept(
        asio::make_strand(m_io), [this](std::error_code error, asio::ip::tcp::socket socket) {
            if (!error) {
                // Start() calls shared_from_this(), so the session must already be owned by a
                // shared_ptr.
                auto session = std::make_shared<Session>(std::move(socket), m_context);
                auto dropped = m_context.connections.Admit(session, session->client());
                session->Start();
                if (dropped) {
                    dropped->Evict();
                }
            } else if (error == asio::error::operation_aborted || !m_acceptor.is_open()) {
                return;
            } else {
                // Out of descriptors or the like: try again shortly rather than spin.
                LogRequest("-", "accept failed: " + error.message());
                m_backOff.expires_after(std::chrono::milliseconds(20));
                // StopAccepting() cancels this wait; the error then set keeps the loop from
                // resuming.
                m_backOff.async_wait([this](std::error_code waited) {
                    if (!waited) {
                        acceptNext();
                    }
                });
                return;
            }
            acceptNext();
        });
}

} // namespace lumadesk::demo
