/*
 * Connects to an IPv4 host, sends command lines and reads replies as lines or as raw bytes until
 * the server closes. Only the connect runs through the io_context, to bound its time; afterwards
 * the socket is made blocking and send and recv are called directly, with the kernel keeping the
 * silence limit. ReceiveLine and ReceiveUntilClosed share m_input, so bytes read beyond a line go
 * to whichever is called next. An open socket is the sole sign of being connected, and a timeout
 * or error while sending or reading leaves it open until CloseClient.
 */
#include "server_link/tcp_client.h"
#include "base/ascii_case.h"

#include "base/failure.h"
#include "server_link/socket_error.h"

#include <asio/connect.hpp>
#include <asio/error.hpp>

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/socket.h>
#include <sys/time.h>

namespace lumadesk {

namespace {

// Call it right after the failed call, before anything else can change errno. The asio category
// lets the result compare equal to the asio::error constants.
std::error_code lastSocketError() {
    return {errno, asio::error::get_system_category()};
}

// The silence limit is kept by the kernel (SO_RCVTIMEO/SO_SNDTIMEO), so a busy transfer costs
// exactly one system call per read and no timer or poll of its own.
void setSilenceLimit(int socket, std::chrono::milliseconds limit) {
    // A zero timeval would switch the limit off, so zero or less becomes 1 ms.
    const auto clamped = std::max(limit, std::chrono::milliseconds(1));
    timeval value{};
    // Splits into whole seconds and microseconds: 1500 ms gives 1 s and 500,000 us.
    value.tv_sec = static_cast<time_t>(clamped.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>(clamped.count() % 1000 * 1000);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

bool timedOut(const std::error_code& error) {
    return error == asio::error::would_block || error == asio::error::try_again;
}

} // namespace

// m_io is declared before m_socket, so it is built first and destroyed last, as the socket needs
// it throughout its life.
TcpClient::TcpClient(ClientTimeouts timeouts) : m_timeouts(timeouts), m_socket(m_io) {}

TcpClient::~TcpClient() {
    CloseClient();
}

// Tries "localhost", then a dotted address, and asks the resolver only for other names; the first
// IPv4 result is used.
asio::ip::address_v4 TcpClient::resolveHost() {
    if (AsciiEqualsIgnoringCase(m_host, "localhost")) {
        return asio::ip::address_v4::loopback();
    }
    std::error_code error;
    const auto dotted = asio::ip::make_address_v4(m_host, error);
    if (!error) {
        return dotted;
    }
    asio::ip::tcp::resolver resolver(m_io);
    const auto results = resolver.resolve(asio::ip::tcp::v4(), m_host, "", error);
    if (error) {
        throw SocketFailure(error);
    }
    if (results.empty()) {
        throw SocketFailure(winsock::kHostNotFound);
    }
    return results.begin()->endpoint().address().to_v4();
}

void TcpClient::ConnectClient() {
    m_input.clear();
    m_closedByPeer = false;
    if (m_socket.is_open()) {
        throw Failure("Already connected.");
    }
    // Resolved before the socket is opened, so a failed lookup leaves nothing to close.
    const auto address = resolveHost();
    // The port is passed on unchecked by the callers; one that no TCP port can be is refused
    // the way the connect itself would refuse a bad address.
    if (m_port < 0 || m_port > 65535) {
        throw SocketFailure(winsock::kAddressNotAvailable);
    }
    // The range check has to come first: the cast would turn 65537 into port 1.
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(m_port));

    std::error_code error;
    m_socket.open(asio::ip::tcp::v4(), error);
    if (error) {
        throw SocketFailure(error);
    }
    const std::error_code outcome = connectWithinLimit(endpoint);
    if (outcome == asio::error::timed_out) {
        // Without this close IsConnected would report true after a failed connect, and the next
        // ConnectClient would throw "Already connected."
        closeSocket();
        throw SocketFailure(winsock::kTimedOut);
    }
    if (outcome) {
        closeSocket();
        throw SocketFailure(outcome);
    }
    // The connect ran asynchronously to bound its time; the exchange itself blocks.
    m_socket.native_non_blocking(false, error);
    if (error) {
        closeSocket();
        throw SocketFailure(error);
    }
    // Works only once the descriptor is blocking again; otherwise recv would fail at once with
    // "would block", which readSome reports as a timeout.
    setSilenceLimit(m_socket.native_handle(), m_timeouts.replySilence);
}

std::error_code TcpClient::connectWithinLimit(const asio::ip::tcp::endpoint& endpoint) {
    // Doubles as the mark that the handler has not run yet.
    std::error_code outcome = asio::error::would_block;
    m_socket.async_connect(endpoint, [&outcome](const std::error_code& e) { outcome = e; });
    // An io_context that has run out of work stays stopped, and run_for would return at once
    // without this.
    m_io.restart();
    m_io.run_for(m_timeouts.connect);
    if (outcome == asio::error::would_block) {
        // Closing cancels the attempt; its handler still refers to outcome, so it has to run
        // now, not during some later connect when this frame is long gone.
        closeSocket();
        m_io.restart();
        m_io.run();
        return asio::error::timed_out;
    }
    return outcome;
}

void TcpClient::SendLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    if (!m_socket.is_open()) {
        throw SocketFailure(winsock::kNotConnected);
    }
    std::size_t sent = 0;
    // send may take only part of the line: if 6 of 10 bytes go out, the next pass sends the last
    // 4. MSG_NOSIGNAL makes a broken connection an error here instead of a SIGPIPE that would end
    // the process.
    while (sent < line.size()) {
        const auto result =
            ::send(m_socket.native_handle(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (result >= 0) {
            sent += static_cast<std::size_t>(result);
            continue;
        }
        const auto error = lastSocketError();
        if (timedOut(error)) {
            throw SocketFailure(winsock::kTimedOut);
        }
        if (error != asio::error::interrupted) {
            throw SocketFailure(error);
        }
    }
}

std::size_t TcpClient::readSome(char* data, std::size_t size) {
    for (;;) {
        const auto result = ::recv(m_socket.native_handle(), data, size, 0);
        if (result > 0) {
            return static_cast<std::size_t>(result);
        }
        if (result == 0) {
            // Remembered because the socket looks the same whoever closed it; ReceiveLine chooses
            // its message by this flag.
            m_closedByPeer = true;
            closeSocket();
            return 0;
        }
        const auto error = lastSocketError();
        if (timedOut(error)) {
            throw SocketFailure(winsock::kTimedOut);
        }
        if (error != asio::error::interrupted) {
            throw SocketFailure(error);
        }
    }
}

std::string TcpClient::ReceiveLine() {
    std::array<char, kRecvBufferSize> piece{};
    for (;;) {
        // The buffer is checked before the socket, so lines that arrived before the server closed
        // are still delivered.
        if (auto line = m_input.takeLine()) {
            return std::move(*line);
        }
        if (!m_socket.is_open()) {
            throw Failure(m_closedByPeer ? "Connection Closed Gracefully." : "Not Connected.");
        }
        const std::size_t received = readSome(piece.data(), piece.size());
        m_input.append(std::string_view(piece.data(), received));
    }
}

void TcpClient::ReceiveUntilClosed(const ByteSink& sink) {
    std::int64_t moved = 0;
    if (const auto buffered = m_input.pending(); !buffered.empty()) {
        sink(buffered.data(), buffered.size());
        moved += static_cast<std::int64_t>(buffered.size());
        // Cleared only after the sink has returned; if the sink throws, the bytes stay buffered.
        m_input.clear();
    }
    std::array<char, kRecvBufferSize> piece{};
    while (m_socket.is_open() && moved < kMaxBytesPerReceive) {
        // Never asks for more than the limit leaves: with 100 bytes to go it reads at most 100,
        // not 1024.
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(piece.size(), kMaxBytesPerReceive - moved));
        const std::size_t received = readSome(piece.data(), wanted);
        if (received == 0) {
            return;
        }
        sink(piece.data(), received);
        moved += static_cast<std::int64_t>(received);
    }
}

void TcpClient::CloseClient() {
    if (!m_socket.is_open()) {
        return;
    }
    std::error_code ignored;
    // Errors are ignored because the peer may already be gone, and the socket is closed either
    // way.
    m_socket.shutdown(asio::socket_base::shutdown_send, ignored);
    closeSocket();
}

// Uses the overload that reports errors instead of throwing, so the destructor and the failure
// paths can call it without losing the error being reported.
void TcpClient::closeSocket() {
    std::error_code ignored;
    m_socket.close(ignored);
}

} // namespace lumadesk
