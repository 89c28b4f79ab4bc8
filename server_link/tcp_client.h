#pragma once

#include "server_link/line_buffer.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumadesk {

// A silent scanning server must not hang the panel for ever: give up on a connect after the
// usual operating-system limit, and on a reply after two minutes without a single byte.
inline constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::seconds(21);
inline constexpr std::chrono::milliseconds kReplySilenceTimeout = std::chrono::seconds(120);

struct ClientTimeouts {
    std::chrono::milliseconds connect = kConnectTimeout;
    std::chrono::milliseconds replySilence = kReplySilenceTimeout;
};

// The blocking TCP client that every exchange with the scanning server goes through: one
// command line out, one line or file reply in. Failures are thrown as Failure with the
// operator's text ("Socket Error # 10061\r\nConnection refused." and the like).
class TcpClient {
public:
    static constexpr std::size_t kRecvBufferSize = 1024;
    static constexpr std::int64_t kMaxBytesPerReceive = 2147483647;

    using ByteSink = std::function<void(const char* data, std::size_t size)>;

    explicit TcpClient(ClientTimeouts timeouts = {});
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void setHost(std::string host) { m_host = std::move(host); }
    const std::string& host() const { return m_host; }
    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }

    // Drops what an earlier connection left unread, then connects to host and port.
    void ConnectClient();
    // True while the socket is open and no read has seen the server's close; never blocks.
    bool IsConnected() const { return m_socket.is_open(); }
    // Sends text and CR LF in one piece.
    void SendLine(std::string_view text);
    // The next line reply, without its LF and one CR before it.
    std::string ReceiveLine();
    // Hands every byte to sink, buffered ones first, until the server closes gracefully or
    // kMaxBytesPerReceive bytes have moved. Any other end is thrown after the bytes so far
    // have reached the sink.
    void ReceiveUntilClosed(const ByteSink& sink);
    // Ends the sending direction and closes; does nothing when not connected.
    void CloseClient();

private:
    asio::ip::address_v4 resolveHost();
    // The connect's own outcome, or timed_out when it did not complete within the limit; nothing
    // of the attempt is left pending when it returns.
    std::error_code connectWithinLimit(const asio::ip::tcp::endpoint& endpoint);
    // Up to size bytes; 0 when the server has closed, which also closes the socket here.
    std::size_t readSome(char* data, std::size_t size);
    void closeSocket();

    ClientTimeouts m_timeouts;
    std::string m_host = "127.0.0.1";
    int m_port = 8090;
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    LineBuffer m_input;
    bool m_closedByPeer = false;
};

} // namespace lumadesk
