/*
 * Runs scans one by one on a private thread, fed by a bounded line of tickets. Enqueue appends a
 * ticket and wakes the thread, which moves it from m_line to m_running, scans, and hands the
 * outcome to the ticket's done. Withdraw and Stop either take a ticket out of the line or signal
 * its own stop source. One mutex guards the line and the running ticket, and done is called
 * without it, so a callback may call Enqueue or Withdraw.
 */
#include "scan_queue.h"

#include "base/failure.h"

#include <algorithm>

namespace lumadesk::demo {

namespace {

constexpr std::string_view kStoppingText = "il server si sta fermando";

} // namespace

class ScanQueue::Ticket {
public:
    Ticket(std::string stationId, std::string client, Done done)
        : stationId(std::move(stationId)), client(std::move(client)), done(std::move(done)) {}

    const std::string stationId;
    const std::string client;
    const Done done;
    std::stop_source stop;
};

// A client's share is half the line, rounded up and at least 1: waiting 5 gives 3, waiting 0 gives
// 1. m_thread is declared last, so run() starts with the other members ready.
ScanQueue::ScanQueue(Scanner& scanner, std::size_t waiting)
    : m_scanner(scanner), m_waiting(waiting),
      m_waitingPerClient(std::max<std::size_t>(1, (waiting + 1) / 2)),
      m_thread([this](std::stop_token stop) { run(stop); }) {}

ScanQueue::~ScanQueue() {
    Stop();
}

ScanQueue::Admission ScanQueue::Enqueue(std::string stationId, std::string client, Done done) {
    const std::lock_guard lock(m_mutex);
    // Checked under the mutex Stop() holds while emptying the line, so no ticket can slip in
    // afterwards and stay unanswered.
    if (m_thread.get_stop_token().stop_requested()) {
        return {nullptr, 0, std::string(kStoppingText)};
    }
    const auto mine = static_cast<std::size_t>(std::ranges::count_if(
        m_line, [&](const auto& waiting) { return waiting->client == client; }));
    // An idle queue admits a request even when waiting is 0, since it goes straight to the
    // scanner.
    const bool idle = !m_running && m_line.empty();
    if (!idle && mine >= m_waitingPerClient) {
        return {nullptr, 0, "troppe scansioni in attesa per questa postazione"};
    }
    if (!idle && m_line.size() >= m_waiting) {
        return {nullptr, 0, "coda delle scansioni piena, riprovare piu' tardi"};
    }
    auto ticket =
        std::make_shared<Ticket>(std::move(stationId), std::move(client), std::move(done));
    const std::size_t ahead = m_line.size() + (m_running ? 1 : 0);
    m_line.push_back(ticket);
    m_changed.notify_all();
    return {std::move(ticket), ahead, {}};
}

void ScanQueue::Withdraw(const std::shared_ptr<Ticket>& ticket) {
    const std::lock_guard lock(m_mutex);
    // Not in the line means running or already ended; for an ended scan the stop request has no
    // effect.
    if (std::erase(m_line, ticket) == 0) {
        ticket->stop.request_stop();
    }
}

void ScanQueue::Stop() {
    std::deque<std::shared_ptr<Ticket>> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_thread.request_stop();
        dropped.swap(m_line);
        if (m_running) {
            m_running->stop.request_stop();
        }
    }
    // Every client still waiting hears why its scan will not come.
    for (const auto& ticket : dropped) {
        ticket->done({ScanOutcome::Kind::Cancelled, std::string(kStoppingText)});
    }
    // Must not be reached from the queue's own thread, which cannot join itself. A second Stop()
    // finds nothing to join.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ScanQueue::run(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<Ticket> ticket;
        {
            std::unique_lock lock(m_mutex);
            // After a stop request, wait still returns true if the line holds a ticket; the thread
            // ends because Stop() emptied it under the same lock.
            if (!m_changed.wait(lock, stop, [this] { return !m_line.empty(); })) {
                return;
            }
            ticket = m_line.front();
            m_line.pop_front();
            m_running = ticket;
        }
        ScanOutcome outcome;
        // ScanCancelled is a std::exception too, so its handler has to come first or a cancelled
        // scan would count as failed.
        try {
            outcome = {ScanOutcome::Kind::Stored,
                       m_scanner.Scan({ticket->stationId, ticket->stop.get_token()})};
        } catch (const ScanCancelled& cancelled) {
            outcome = {ScanOutcome::Kind::Cancelled, cancelled.what()};
        } catch (const std::exception& failure) {
            outcome = {ScanOutcome::Kind::Failed, failure.what()};
        }
        {
            const std::lock_guard lock(m_mutex);
            m_running.reset();
        }
        ticket->done(outcome);
    }
}

} // namespace lumadesk::demo
