/*
 * Keeps the list of connections and picks the one that gives up its place when a newcomer needs
 * it. Admit enters the newcomer first, then tries its own group's limit, then the capacity of the
 * whole table; the helpers choose an entry, and take removes it and hands its member back. The
 * table doesn't call the members itself, so dropping one is left to Admit's caller. One mutex
 * guards the list: public methods lock it, and private helpers rely on it being held already.
 */
#include "connection_table.h"

#include <asio/ip/address.hpp>

#include <algorithm>
#include <map>

namespace lumadesk::demo {

namespace {

bool evictable(ConnectionTable::Phase phase) {
    return phase != ConnectionTable::Phase::Busy;
}

} // namespace

std::string PeerGroup(const std::string& address) {
    std::error_code error;
    const auto parsed = asio::ip::make_address(address, error);
    if (error) {
        return address;
    }
    if (parsed.is_v4()) {
        return parsed.to_string();
    }
    const auto v6 = parsed.to_v6();
    if (v6.is_v4_mapped()) {
        // A mapped address becomes plain IPv4 text, so a client falls into the same group
        // whichever form its address arrives in.
        return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    }
    auto bytes = v6.to_bytes();
    // Zeroing bytes 8 to 15 of the 16 keeps the first 64 bits, so all addresses of one /64 give
    // the same text.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

std::shared_ptr<TableMember> ConnectionTable::Admit(const std::shared_ptr<TableMember>& member,
                                                    const std::string& address,
                                                    Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    // Members that are gone must leave before the counting, or they would use up places in their
    // group and in the table.
    std::erase_if(m_entries, [](const Entry& entry) { return entry.member.expired(); });
    const std::string group = PeerGroup(address);
    m_entries.push_back(
        Entry{.member = member, .key = member.get(), .group = group, .admitted = now});
    const TableMember* newcomer = member.get();

    // The count includes the newcomer, so the 17th connection of a group is the first to get here.
    // When the group's others are all busy, nothing is taken and the group may grow past the
    // limit.
    if (countOf(group) > kPerGroup) {
        if (const auto own = oldestOf(group, true, newcomer); own != m_entries.end()) {
            return take(own);
        }
    }
    if (m_entries.size() <= m_capacity) {
        return nullptr;
    }
    if (const auto crowded = crowdedGroup(newcomer); !crowded.empty()) {
        // crowdedGroup names only groups that have an idle or draining entry besides the newcomer,
        // so oldestOf finds one and take gets a real entry.
        return take(oldestOf(crowded, true, newcomer));
    }
    if (const auto slowest = slowestReply(now, newcomer); slowest != m_entries.end()) {
        return take(slowest);
    }
    // Any phase will do here. With a capacity of at least 1, the table holds another entry besides
    // the newcomer, which take needs.
    return take(oldestOf(longestHoldingGroup(now, newcomer), false, newcomer));
}

void ConnectionTable::SetPhase(const TableMember* member, Phase phase) {
    const std::lock_guard lock(m_mutex);
    const auto entry = std::ranges::find(m_entries, member, &Entry::key);
    // A member that take has already removed may still report its phase; that is ignored.
    if (entry != m_entries.end()) {
        entry->phase = phase;
    }
}

void ConnectionTable::ReportSent(const TableMember* member, std::uint64_t sent,
                                 Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    const auto entry = std::ranges::find(m_entries, member, &Entry::key);
    if (entry != m_entries.end()) {
        if (!entry->replyStarted) {
            entry->replyStarted = now;
        }
        // The running total replaces the old value and is not added to it, while replyStarted
        // keeps the time of the first report.
        entry->sent = sent;
    }
}

void ConnectionTable::Remove(const TableMember* member) {
    const std::lock_guard lock(m_mutex);
    // Comparing the raw key works even when the weak pointer has expired, and removing a member
    // twice does no harm.
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.key == member; });
}

std::vector<std::shared_ptr<TableMember>> ConnectionTable::All() {
    const std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<TableMember>> open;
    for (const auto& entry : m_entries) {
        // The strong pointers keep the members alive after the mutex is released; the entries
        // themselves stay in the table.
        if (auto member = entry.member.lock()) {
            open.push_back(std::move(member));
        }
    }
    return open;
}

std::size_t ConnectionTable::countOf(const std::string& group) const {
    return static_cast<std::size_t>(std::ranges::count(m_entries, group, &Entry::group));
}

ConnectionTable::Entries::iterator
ConnectionTable::oldestOf(const std::string& group, bool evictableOnly, const TableMember* spare) {
    const auto oldestIn = [&](auto&& wanted) {
        // New entries are appended, so the first match from the front is the oldest.
        return std::ranges::find_if(m_entries, [&](const Entry& entry) {
            return entry.group == group && entry.key != spare && wanted(entry.phase);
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

// The group with the most connections among those holding an idle or draining one; "" when
// none does.
std::string ConnectionTable::crowdedGroup(const TableMember* spare) const {
    std::map<std::string, std::size_t> counts;
    std::map<std::string, bool> hasCandidate;
    for (const auto& entry : m_entries) {
        // Busy entries and the newcomer count towards the size, but don't make a group eligible.
        // With five busy connections in one group and two in another, one of them idle, the second
        // group is chosen.
        ++counts[entry.group];
        if (entry.key != spare && evictable(entry.phase)) {
            hasCandidate[entry.group] = true;
        }
    }
    std::string crowded;
    std::size_t most = 0;
    for (const auto& [group, count] : counts) {
        if (hasCandidate[group] && count > most) {
            crowded = group;
            most = count;
        }
    }
    return crowded;
}

// The busy reply with the lowest drain rate below the minimum, once past its grace; end() when
// every reply drains fast enough.
ConnectionTable::Entries::iterator ConnectionTable::slowestReply(Clock::time_point now,
                                                                 const TableMember* spare) {
    auto slowest = m_entries.end();
    double lowest = static_cast<double>(kMinDrainRate);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        // The grace check also keeps the division below from a zero or tiny time, since at least
        // one second has passed.
        if (entry->key == spare || entry->phase != Phase::Busy || !entry->replyStarted ||
            now - *entry->replyStarted < kDrainGrace) {
            continue;
        }
        const double seconds = std::chrono::duration<double>(now - *entry->replyStarted).count();
        // For example, 96 KiB sent in 2 s is 48 KiB a second, below the minimum of 64, so this
        // reply is a candidate.
        const double rate = static_cast<double>(entry->sent) / seconds;
        if (rate < lowest) {
            lowest = rate;
            slowest = entry;
        }
    }
    return slowest;
}

std::string ConnectionTable::longestHoldingGroup(Clock::time_point now,
                                                 const TableMember* spare) const {
    std::map<std::string, Clock::duration> held;
    for (const auto& entry : m_entries) {
        if (entry.key != spare) {
            // Ages add up: three connections held for 10 s each outweigh a single one held for 25
            // s.
            held[entry.group] += now - entry.admitted;
        }
    }
    const auto longest = std::ranges::max_element(
        held, [](const auto& a, const auto& b) { return a.second < b.second; });
    return longest == held.end() ? std::string() : longest->first;
}

std::shared_ptr<TableMember> ConnectionTable::take(Entries::iterator entry) {
    // The member is locked before the erase destroys its entry. The result is null when the last
    // owner has just let go; the place is free all the same.
    auto member = entry->member.lock();
    m_entries.erase(entry);
    return member;
}

} // namespace lumadesk::demo
