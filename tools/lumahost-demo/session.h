#pragma once

#include "tools/lumahost-demo/image_folder.h"
#include "tools/lumahost-demo/scan_queue.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadesk::demo {

class WaitingConnections;

// What every connection shares.
struct ServingContext {
    const ImageFolder& folder;
    ScanQueue& scans;
    WaitingConnections& waiting;
    std::chrono::seconds idleTimeout;
};

// One client connection: reads one command line, answers it, and ends the connection
// gracefully. Every step has a deadline, so a silent or stalled client is dropped.
class Session : public std::enable_shared_from_this<Session> {
public:
    // Longest command line accepted; a longer one ends the connection unanswered.
    static constexpr std::size_t kMaxCommandLine = 64 * 1024;

    Session(asio::ip::tcp::socket socket, const ServingContext& context);

    void Start();
    // Drops a connection that still has not sent its command (the server needs the room).
    void Evict();

    const std::string& client() const { return m_client; }

private:
    void onCommandLine(std::error_code error, std::size_t lineLength);
    void answer(std::string line);
    void scan(std::string stationId);
    void watchForDeparture();
    void onScanEnded(const ScanOutcome& outcome);
    void sendPicture(const std::string& name);
    void sendNextPiece();
    void resetConnection(const std::string& why);
    void endGracefully();
    void drainUntilClosed();
    void closeNow();

    void extendDeadline();
    void suspendDeadline();
    void watchDeadline();

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_deadline;
    const ServingContext& m_context;
    std::string m_client; // the peer's address
    std::string m_peer;   // address and port, for the log
    std::string m_input;
    std::string m_reply;
    std::string m_stationId;
    std::shared_ptr<ScanQueue::Ticket>
        m_scan; // the queued or running scan while the client waits for it
    std::array<char, 512> m_watch{};
    std::optional<OpenedImage> m_image;
    std::uint64_t m_sent = 0;
    std::vector<char> m_piece;
};

} // namespace lumadesk::demo
