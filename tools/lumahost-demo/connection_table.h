#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumadesk::demo {

// What the table asks of a connection it holds.
class TableMember {
public:
    virtual ~TableMember() = default;
    // Drops the connection: the server needs the room.
    virtual void Evict() = 0;
    // Closes the connection of a server that stops.
    virtual void CloseForStop() = 0;
};

// The peer group an address belongs to: an IPv4 address (an IPv4-mapped IPv6 one too) is its
// own group; an IPv6 address belongs to its /64, which one host can fill with addresses of its
// own. Text that is no address is a group of its own.
std::string PeerGroup(const std::string& address);

// Every open connection, with its peer group and what it is doing, so that no client can
// crowd the others out. Idle connections (no command yet) and draining ones (reply sent, waiting
// for the client's close) hold a place without doing anything; busy ones are being answered.
//
// - One peer group may hold kPerGroup connections; a new one past that takes the place of the
//   group's oldest idle or draining connection. Busy ones are left alone (many real clients
//   may share one address) until the server is full.
// - When the server is full, a newcomer is always served. The oldest idle or draining
//   connection of the group holding the most connections makes room; when every connection is
//   busy, the reply that drains slowest goes, if any drains slower than kMinDrainRate after
//   kDrainGrace; otherwise the oldest connection of the group that has held its places
//   longest (the sum of their ages).
class ConnectionTable {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kPerGroup = 16;
    // A reader of a reply slower than this, once the reply has run kDrainGrace, holds its
    // place without earning it.
    static constexpr std::uint64_t kMinDrainRate = 64 * 1024; // bytes a second
    static constexpr std::chrono::seconds kDrainGrace{1};
    enum class Phase { Idle, Busy, Draining };

    explicit ConnectionTable(std::size_t capacity) : m_capacity(capacity) {}

    // Registers a new connection from the address; returns the one to drop to make room, or
    // null. The newcomer itself is never returned.
    std::shared_ptr<TableMember> Admit(const std::shared_ptr<TableMember>& member,
                                       const std::string& address, Clock::time_point now);
    std::shared_ptr<TableMember> Admit(const std::shared_ptr<TableMember>& member,
                                       const std::string& address) {
        return Admit(member, address, Clock::now());
    }
    void SetPhase(const TableMember* member, Phase phase);
    // A reply's progress: bytes sent so far, counted from the first report.
    void ReportSent(const TableMember* member, std::uint64_t sent, Clock::time_point now);
    void ReportSent(const TableMember* member, std::uint64_t sent) {
        ReportSent(member, sent, Clock::now());
    }
    // The connection has ended.
    void Remove(const TableMember* member);
    // Every connection still open, for a server that stops.
    std::vector<std::shared_ptr<TableMember>> All();

private:
    struct Entry {
        std::weak_ptr<TableMember> member;
        const TableMember* key;
        std::string group;
        Clock::time_point admitted;
        Phase phase = Phase::Idle;
        std::optional<Clock::time_point> replyStarted;
        std::uint64_t sent = 0;
    };
    using Entries = std::list<Entry>; // oldest first

    std::size_t countOf(const std::string& group) const;
    Entries::iterator oldestOf(const std::string& group, bool evictableOnly,
                               const TableMember* spare);
    std::string crowdedGroup(const TableMember* spare) const;
    Entries::iterator slowestReply(Clock::time_point now, const TableMember* spare);
    std::string longestHoldingGroup(Clock::time_point now, const TableMember* spare) const;
    std::shared_ptr<TableMember> take(Entries::iterator entry);

    const std::size_t m_capacity;
    std::mutex m_mutex;
    Entries m_entries;
};

} // namespace lumadesk::demo
