#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace lumadesk::demo {

class Session;

// Connections that have not yet sent their command line. The panel sends its command as soon
// as it is connected, so a connection that stays here is idle or part of a flood. One client
// (peer address) may keep only kPerClient of them; past that, and when the server is full, the
// one that has waited longest is dropped to make room, so idle connections cannot keep real
// requests out.
class WaitingConnections {
public:
    static constexpr std::size_t kPerClient = 16;

    // Registers a new connection; returns the one to drop, if the client now has too many.
    std::shared_ptr<Session> Add(const std::shared_ptr<Session>& session,
                                 const std::string& client);
    // The connection has its command line, or has ended.
    void Remove(const Session* session);
    // The connection that has waited longest, taken out of the table; null when none waits.
    std::shared_ptr<Session> TakeOldest();

private:
    struct Entry {
        std::weak_ptr<Session> session;
        const Session* key;
        std::string client;
    };

    std::mutex m_mutex;
    std::list<Entry> m_entries; // oldest first
};

} // namespace lumadesk::demo
