#pragma once

#include "tools/lumahost-demo/scanner.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace lumadesk::demo {

// How a queued scan ended.
struct ScanOutcome {
    enum class Kind { Stored, Failed, Cancelled };
    Kind kind = Kind::Failed;
    std::string text; // the stored file's name, or the reason of the failure
};

// The scanner's waiting line: one scan at a time, in the order the requests came, on a thread
// of its own so the network never waits for the device. The line is bounded, and one client
// (one peer address) may hold only part of it, so nobody can keep the others out.
class ScanQueue {
public:
    class Ticket;
    using Done = std::function<void(const ScanOutcome&)>;

    struct Admission {
        std::shared_ptr<Ticket> ticket; // null when refused
        std::size_t ahead = 0;          // scans before this one, the running one included
        std::string refusal;            // why it was refused, for the reply line
    };

    // waiting: how many requests may wait behind the running scan.
    ScanQueue(Scanner& scanner, std::size_t waiting);
    ~ScanQueue();
    ScanQueue(const ScanQueue&) = delete;
    ScanQueue& operator=(const ScanQueue&) = delete;

    std::size_t waitingPerClient() const { return m_waitingPerClient; }

    // Queues a scan for a client; done runs on the scanner's thread once the scan has ended
    // (stored, failed or cancelled). Refused at once when the line or the client's share of it
    // is full.
    Admission Enqueue(std::string stationId, std::string client, Done done);
    // The client has gone: a waiting scan leaves the line (done never runs), a running one is
    // cancelled.
    void Withdraw(const std::shared_ptr<Ticket>& ticket);
    // Cancels the running scan, drops the waiting ones (their done runs with Cancelled) and
    // ends the thread.
    void Stop();

private:
    void run(std::stop_token stop);

    Scanner& m_scanner;
    std::size_t m_waiting;
    std::size_t m_waitingPerClient;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::shared_ptr<Ticket>> m_line;
    std::shared_ptr<Ticket> m_running;
    std::jthread m_thread;
};

} // namespace lumadesk::demo
