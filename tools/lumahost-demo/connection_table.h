#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumadesk::demo {

class Session;

// Every open connection, with its peer address and what it is doing, so that no client can
// crowd the others out. Idle connections (no command yet) and draining ones (reply sent, waiting
// for the client's close) hold a place without doing anything; busy ones are being answered.
//
// - One peer may hold kPerPeer connections; a new one past that takes the place of the peer's
//   oldest idle or draining connection. Busy ones are left alone (many real clients may share
//   one address) until the server is full.
// - When the server is full, the oldest idle or draining connection of the peer holding the
//   most connections makes room; when every connection is busy, a peer holding more than the
//   newcomer's peer gives up its oldest one (its fair share is no more than anybody's), and
//   otherwise the newcomer is refused.
class ConnectionTable {
public:
    static constexpr std::size_t kPerPeer = 16;
    enum class Phase { Idle, Busy, Draining };

    explicit ConnectionTable(std::size_t capacity) : m_capacity(capacity) {}

    // Registers a new connection; returns the one to drop to make room, which may be the new
    // one itself, or null.
    std::shared_ptr<Session> Admit(const std::shared_ptr<Session>& session,
                                   const std::string& peer);
    void SetPhase(const Session* session, Phase phase);
    // The connection has ended.
    void Remove(const Session* session);
    // Every connection still open, for a server that stops.
    std::vector<std::shared_ptr<Session>> All();

private:
    struct Entry {
        std::weak_ptr<Session> session;
        const Session* key;
        std::string peer;
        Phase phase = Phase::Idle;
    };
    using Entries = std::list<Entry>; // oldest first

    std::size_t countOf(const std::string& peer) const;
    Entries::iterator oldestOf(const std::string& peer, bool evictableOnly, const Session* spare);
    std::string busiestPeer(bool evictableOnly, const Session* spare) const;
    std::shared_ptr<Session> take(Entries::iterator entry);

    const std::size_t m_capacity;
    std::mutex m_mutex;
    Entries m_entries;
};

} // namespace lumadesk::demo
