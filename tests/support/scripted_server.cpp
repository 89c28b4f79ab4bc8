/*
 * Plays a fixed list of scripts, one per connection and in order, from a coroutine on a background
 * thread. For each connection it optionally reads a command line, sends the reply and ends as the
 * script says, noting progress in the record of the same index. Test threads read those records
 * under m_mutex and sleep on m_changed until they change. A second class fills a listener's queue
 * without ever accepting.
 */
#include "tests/support/scripted_server.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/streambuf.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>

#include <sys/socket.h>

namespace lumadesk::testing {

namespace {

using asio::ip::tcp;

} // namespace

ScriptedServer::ScriptedServer(std::vector<Script> scripts)
    : m_scripts(std::move(scripts)),
      m_acceptor(m_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
      m_port(m_acceptor.local_endpoint().port()), m_records(m_scripts.size()) {
    // The thread starts once the acceptor listens and there is one record per script; the records
    // are never resized afterwards, so an index stays valid.
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer() {
    // Stopping the context makes run() return even while the coroutine is suspended in an accept
    // or a read, so the join can't hang on an unfinished script.
    m_io.stop();
    m_thread.join();
}

void ScriptedServer::run() {
    auto serve = [this]() -> asio::awaitable<void> {
        for (std::size_t index = 0; index < m_scripts.size(); ++index) {
            const Script& script = m_scripts[index];
            tcp::socket socket = co_await m_acceptor.async_accept(asio::use_awaitable);
            std::string received;
            std::error_code error;
            if (script.readCommand) {
                auto buffer = asio::dynamic_buffer(received);
                co_await asio::async_read_until(socket, buffer, "\r\n",
                                                asio::redirect_error(asio::use_awaitable, error));
            }
            {
                std::lock_guard lock(m_mutex);
                // Set even when nothing was read: a script with readCommand false stores an empty
                // string, which still marks the connection as accepted.
                m_records[index].command = received;
            }
            m_changed.notify_all();
            co_await asio::async_write(socket, asio::buffer(script.reply),
                                       asio::redirect_error(asio::use_awaitable, error));
            if (script.ending == Ending::Reset) {
                // A linger time of zero makes close() drop the connection with a reset. The
                // `continue` skips the drain, so clientClosed stays false for such a script.
                socket.set_option(asio::socket_base::linger(true, 0), error);
                socket.close(error);
                continue;
            }
            if (script.ending == Ending::Close) {
                socket.shutdown(tcp::socket::shutdown_send, error);
            }
            // Wait for the client to end its side, so the close never turns into a reset.
            std::array<char, 1024> drain{};
            for (;;) {
                co_await socket.async_read_some(asio::buffer(drain),
                                                asio::redirect_error(asio::use_awaitable, error));
                // The client's orderly end of data arrives as an error too (end of file), so both
                // that and a reset leave the loop.
                if (error) {
                    break;
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_records[index].clientClosed = true;
            }
            m_changed.notify_all();
        }
    };
    // The coroutine uses the `this` captured in the local lambda `serve`, which stays alive
    // because run() blocks in m_io.run() on the next line.
    asio::co_spawn(m_io, serve(), asio::detached);
    m_io.run();
}

template <typename Predicate> bool ScriptedServer::waitFor(Predicate ready) {
    std::unique_lock lock(m_mutex);
    // The predicate runs with the mutex held, and its last result is returned after 5 seconds at
    // most. An index beyond the scripts makes at() throw.
    return m_changed.wait_for(lock, std::chrono::seconds(5), ready);
}

std::optional<std::string> ScriptedServer::command(std::size_t index) {
    waitFor([&] { return m_records.at(index).command.has_value(); });
    std::lock_guard lock(m_mutex);
    return m_records.at(index).command;
}

bool ScriptedServer::clientClosed(std::size_t index) {
    return waitFor([&] { return m_records.at(index).clientClosed; });
}

int ScriptedServer::acceptedConnections() {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& record : m_records) {
        // Counts without waiting, so a connection whose command line is still being read is not
        // included yet.
        count += record.command.has_value() ? 1 : 0;
    }
    return count;
}

UnansweringListener::UnansweringListener() : m_acceptor(m_io) {
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    m_acceptor.open(loopback.protocol());
    m_acceptor.bind(loopback);
    // A backlog of 0 still queues one connection; once the queue is full the kernel drops the
    // SYNs of the next ones, which then wait as for an unreachable host.
    m_acceptor.listen(0);
    m_port = m_acceptor.local_endpoint().port();
    const tcp::endpoint target(asio::ip::address_v4::loopback(),
                               static_cast<unsigned short>(m_port));
    for (int queued = 0; queued < 2; ++queued) {
        tcp::socket socket(m_io);
        socket.open(tcp::v4());
        socket.non_blocking(true);
        // The system's own call: Asio's connect would wait for the answer that never comes.
        ::connect(socket.native_handle(), target.data(), static_cast<socklen_t>(target.size()));
        // The sockets are kept because closing them could free the places they hold in the queue.
        m_queued.push_back(std::move(socket));
    }
}

} // namespace lumadesk::testing
