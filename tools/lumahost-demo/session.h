#pragma once

#include "tools/lumahost-demo/connection_table.h"
#include "tools/lumahost-demo/image_folder.h"
#include "tools/lumahost-demo/scan_queue.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumadesk::demo {

class FolderListing;

// What every connection shares.
struct ServingContext {
    const ImageFolder& folder;
    FolderListing& listing;
    ScanQueue& scans;
    ConnectionTable& connections;
    std::chrono::seconds idleTimeout;
    // Clients owed a scan line; a stopping server lets them have it before it exits.
    std::atomic<int>& owedScanLines;
};

// One client connection: reads one command line, answers it, and ends the connection
// gracefully. Every step has a deadline, so a silent or stalled client is dropped.
//
// A file reply has no end mark but the close, so until its last byte is out the connection is
// armed to reset (SO_LINGER 0): a crash, a kill or a stop of the server then makes the client's
// fetch fail instead of storing a cut file. A refused picture is answered with a reset too.
class Session : public TableMember, public std::enable_shared_from_this<Session> {
public:
    // Longest command line accepted; a longer one ends the connection unanswered.
    static constexpr std::size_t kMaxCommandLine = 64 * 1024;

    Session(asio::ip::tcp::socket socket, const ServingContext& context);

    void Start();
    // Drops the connection: the server needs the room (see ConnectionTable).
    void Evict() override;

    // For a server that stops, with its network threads ended: a file reply not yet whole ends
    // with a reset. (Leaving it to the socket's destructor would not do: asio turns the
    // lingering off there and the close would look like the end of the file.)
    void CloseForStop() override;

    const std::string& client() const { return m_client; }

private:
    void onCommandLine(std::error_code error, std::size_t lineLength);
    void list();
    void answer(std::string line);
    void scan(std::string stationId);
    void watchForDeparture();
    void onScanEnded(const ScanOutcome& outcome);
    void sendPicture(const std::string& name);
    void sendNextPiece();
    void resetConnection(const std::string& why);
    void endGracefully();
    void settleScanLine();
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
    bool m_owesScanLine = false;
};

} // namespace lumadesk::demo
