#include "connection_table.h"

#include <algorithm>
#include <map>

namespace lumadesk::demo {

namespace {

bool evictable(ConnectionTable::Phase phase) {
    return phase != ConnectionTable::Phase::Busy;
}

} // namespace

std::shared_ptr<Session> ConnectionTable::Admit(const std::shared_ptr<Session>& session,
                                                const std::string& peer) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [](const Entry& entry) { return entry.session.expired(); });
    m_entries.push_back({session, session.get(), peer});
    const Session* newcomer = session.get();

    if (countOf(peer) > kPerPeer) {
        if (const auto own = oldestOf(peer, true, newcomer); own != m_entries.end()) {
            return take(own);
        }
    }
    if (m_entries.size() <= m_capacity) {
        return nullptr;
    }
    if (const auto idlest = busiestPeer(true, newcomer); !idlest.empty()) {
        return take(oldestOf(idlest, true, newcomer));
    }
    const auto busiest = busiestPeer(false, newcomer);
    if (countOf(busiest) > countOf(peer)) {
        return take(oldestOf(busiest, false, newcomer));
    }
    return take(std::prev(m_entries.end()));
}

void ConnectionTable::SetPhase(const Session* session, Phase phase) {
    const std::lock_guard lock(m_mutex);
    const auto entry = std::ranges::find(m_entries, session, &Entry::key);
    if (entry != m_entries.end()) {
        entry->phase = phase;
    }
}

void ConnectionTable::Remove(const Session* session) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.key == session; });
}

std::vector<std::shared_ptr<Session>> ConnectionTable::All() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Session>> open;
    for (const auto& entry : m_entries) {
        if (auto session = entry.session.lock()) {
            open.push_back(std::move(session));
        }
    }
    return open;
}

std::size_t ConnectionTable::countOf(const std::string& peer) const {
    return static_cast<std::size_t>(std::ranges::count(m_entries, peer, &Entry::peer));
}

ConnectionTable::Entries::iterator
ConnectionTable::oldestOf(const std::string& peer, bool evictableOnly, const Session* spare) {
    const auto oldestIn = [&](auto&& wanted) {
        return std::ranges::find_if(m_entries, [&](const Entry& entry) {
            return entry.peer == peer && entry.key != spare && wanted(entry.phase);
        });
    };
    if (!evictableOnly) {
        return oldestIn([](Phase) { return true; });
    }
    // A draining connection goes first: its reply is whole and on its way, so closing it costs
    // its client nothing, whereas an idle one may be a real client whose command is coming.
    const auto draining = oldestIn([](Phase phase) { return phase == Phase::Draining; });
    return draining != m_entries.end() ? draining
                                       : oldestIn([](Phase phase) { return phase == Phase::Idle; });
}

// The peer with the most connections among those that have a candidate; "" when none has.
std::string ConnectionTable::busiestPeer(bool evictableOnly, const Session* spare) const {
    std::map<std::string, std::size_t> counts;
    std::map<std::string, bool> hasCandidate;
    for (const auto& entry : m_entries) {
        ++counts[entry.peer];
        if (entry.key != spare && (!evictableOnly || evictable(entry.phase))) {
            hasCandidate[entry.peer] = true;
        }
    }
    std::string busiest;
    std::size_t most = 0;
    for (const auto& [peer, count] : counts) {
        if (hasCandidate[peer] && count > most) {
            busiest = peer;
            most = count;
        }
    }
    return busiest;
}

std::shared_ptr<Session> ConnectionTable::take(Entries::iterator entry) {
    auto session = entry->session.lock();
    m_entries.erase(entry);
    return session;
}

} // namespace lumadesk::demo
