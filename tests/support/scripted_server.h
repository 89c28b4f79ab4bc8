#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumadesk::testing {

// A scanning server that plays one script per accepted connection, on 127.0.0.1 with a port
// of the system's choosing. Each script says what the server sends and how it ends.
class ScriptedServer {
public:
    enum class Ending {
        Close,  // graceful close after the reply (read side drained, so no reset)
        Reset,  // abortive close: the client sees a connection reset
        Silence // sends the reply, then neither sends nor closes until the client goes
    };

    struct Script {
        std::string reply;
        Ending ending = Ending::Close;
        bool readCommand = true; // read the command line before replying
    };

    explicit ScriptedServer(std::vector<Script> scripts);
    ~ScriptedServer();

    int port() const { return m_port; }
    // What connection `index` sent up to and including its CR LF; waits up to a few seconds.
    std::optional<std::string> command(std::size_t index);
    // Whether connection `index` has seen the client's end of data; waits up to a few seconds.
    bool clientClosed(std::size_t index);
    int acceptedConnections();

private:
    struct Record {
        std::optional<std::string> command;
        bool clientClosed = false;
    };

    template <typename Predicate> bool waitFor(Predicate ready);
    void run();

    std::vector<Script> m_scripts;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Record> m_records;
    std::thread m_thread;
};

// A listener whose queue of pending connections is full and never accepted from, so a further
// connect gets no answer at all: the loopback stand-in for a host that drops every packet.
class UnansweringListener {
public:
    UnansweringListener();
    int port() const { return m_port; }

private:
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    int m_port = 0;
    std::vector<asio::ip::tcp::socket> m_queued;
};

} // namespace lumadesk::testing
