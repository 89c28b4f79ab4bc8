#include "waiting_connections.h"

#include <algorithm>

namespace lumadesk::demo {

std::shared_ptr<Session> WaitingConnections::Add(const std::shared_ptr<Session>& session,
                                                 const std::string& client) {
    const std::lock_guard lock(m_mutex);
    m_entries.push_back({session, session.get(), client});
    const auto mine = static_cast<std::size_t>(std::ranges::count_if(
        m_entries, [&](const Entry& entry) { return entry.client == client; }));
    if (mine <= kPerClient) {
        return nullptr;
    }
    const auto oldest =
        std::ranges::find_if(m_entries, [&](const Entry& entry) { return entry.client == client; });
    auto dropped = oldest->session.lock();
    m_entries.erase(oldest);
    return dropped;
}

void WaitingConnections::Remove(const Session* session) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.key == session; });
}

std::shared_ptr<Session> WaitingConnections::TakeOldest() {
    const std::lock_guard lock(m_mutex);
    while (!m_entries.empty()) {
        auto oldest = m_entries.front().session.lock();
        m_entries.pop_front();
        if (oldest) {
            return oldest;
        }
    }
    return nullptr;
}

} // namespace lumadesk::demo
