#include "server.h"

#include "tools/lumahost-demo/request_log.h"
#include "tools/lumahost-demo/waiting_connections.h"

namespace lumadesk::demo {

namespace {

// Counts a connection for as long as its session lives.
class CountedSession : public Session {
public:
    CountedSession(asio::ip::tcp::socket socket, const ServingContext& context,
                   std::shared_ptr<std::atomic<int>> counter)
        : Session(std::move(socket), context), m_counter(std::move(counter)) {
        ++*m_counter;
    }
    ~CountedSession() { --*m_counter; }

private:
    std::shared_ptr<std::atomic<int>> m_counter;
};

} // namespace

Server::Server(asio::io_context& io, const asio::ip::tcp::endpoint& endpoint,
               const ServingContext& context)
    : m_io(io), m_acceptor(io), m_backOff(io), m_context(context),
      m_openConnections(std::make_shared<std::atomic<int>>(0)) {
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(asio::socket_base::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    acceptNext();
}

void Server::acceptNext() {
    if (*m_openConnections >= kMaxConnections) {
        // Full: the connection that has waited longest for its command makes room; the
        // others finish their replies meanwhile.
        if (auto oldest = m_context.waiting.TakeOldest()) {
            oldest->Evict();
        }
        m_backOff.expires_after(std::chrono::milliseconds(20));
        m_backOff.async_wait([this](std::error_code error) {
            if (!error) {
                acceptNext();
            }
        });
        return;
    }
    m_acceptor.async_accept(asio::make_strand(m_io), [this](std::error_code error,
                                                            asio::ip::tcp::socket socket) {
        if (!error) {
            auto session =
                std::make_shared<CountedSession>(std::move(socket), m_context, m_openConnections);
            // Registered before it can read its command, which takes it out again.
            auto dropped = m_context.waiting.Add(session, session->client());
            session->Start();
            if (dropped) {
                dropped->Evict();
            }
        } else if (error == asio::error::operation_aborted) {
            return;
        } else {
            LogRequest("-", "accept failed: " + error.message());
        }
        acceptNext();
    });
}

} // namespace lumadesk::demo
