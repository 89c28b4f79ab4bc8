#pragma once

#include <asio.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lumadesk::demo {

class ImageFolder;
class Scanner;

// What every connection shares.
struct ServingContext {
    const ImageFolder& folder;
    Scanner& scanner;
    // Scans run here, one at a time, so a slow scanner never blocks the network threads.
    asio::thread_pool& scanQueue;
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

private:
    void onCommandLine(std::error_code error, std::size_t lineLength);
    void answer(std::string line);
    void scan(std::string stationId);
    void sendPicture(const std::string& name);
    void sendNextPiece();
    void endGracefully();
    void drainUntilClosed();
    void closeNow();

    void extendDeadline();
    void suspendDeadline();
    void watchDeadline();

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_deadline;
    const ServingContext& m_context;
    std::string m_peer;
    std::string m_input;
    std::string m_reply;
    std::ifstream m_file;
    std::vector<char> m_piece;
};

} // namespace lumadesk::demo
