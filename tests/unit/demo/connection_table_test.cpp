/*
 * Checks how peer addresses are grouped and which connection a table gives up when one too many
 * arrives. The fixture admits fake members into a small table, puts them in a phase and reports
 * sent bytes for them; one more Admit then returns the member that was dropped, or null if there
 * was room. Every time point is passed in by the test, so ten seconds of slow draining take no
 * real time.
 */
#include "tools/lumahost-demo/connection_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumadesk::demo {
namespace {

using namespace std::chrono_literals;
using Phase = ConnectionTable::Phase;

// Both callbacks do nothing, because the tests judge the choice by the pointer that Admit returns.
struct FakeMember : TableMember {
    void Evict() override {}
    void CloseForStop() override {}
};

TEST(PeerGroup, IPv4AddressesStandAloneAndIPv6OnesGoByTheirSlash64) {
    // An IPv4 address mapped into IPv6 falls in the same group as its plain form. The addresses
    // under 2001:db8:1:2 share their first 64 bits, while 2001:db8:1:3 differs in the fourth block
    // and stands apart. Text that is no address, such as "?", is its own group.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10.0.0.1", "10.0.0.1"},
        {"::ffff:10.0.0.1", "10.0.0.1"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:fffe", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"?", "?"},
    };
    for (const auto& [address, group] : cases) {
        EXPECT_EQ(PeerGroup(address), group) << address;
    }
}

// A table of capacity places, filled with busy connections from the given addresses, admitted
// one second apart from start.
class FullTable : public ::testing::Test {
protected:
    static constexpr std::size_t kCapacity = 4;
    const ConnectionTable::Clock::time_point start{};

    std::shared_ptr<FakeMember> add(const std::string& address,
                                    ConnectionTable::Clock::time_point when,
                                    Phase phase = Phase::Busy) {
        // The members vector holds a reference, which keeps the raw pointers given to SetPhase and
        // ReportSent valid, and it keeps the order of admission. Admit must return null here, so a
        // test may add only as many as the table has room for.
        auto member = std::make_shared<FakeMember>();
        members.push_back(member);
        EXPECT_EQ(table.Admit(member, address, when), nullptr);
        table.SetPhase(member.get(), phase);
        return member;
    }

    std::shared_ptr<TableMember> admitNewcomer(const std::string& address,
                                               ConnectionTable::Clock::time_point when) {
        // Kept in a field so that a test can set the newcomer's phase after it has been admitted.
        newcomer = std::make_shared<FakeMember>();
        return table.Admit(newcomer, address, when);
    }

    ConnectionTable table{kCapacity};
    std::vector<std::shared_ptr<FakeMember>> members;
    std::shared_ptr<FakeMember> newcomer;
};

TEST_F(FullTable, SlowReadersFromManyAddressesMakeRoomForANewcomer) {
    // Each member sends 64 KiB in its first 10 ms and then stalls. At second 10 the first has
    // taken 10 s for it, about 6.4 KiB/s, and the fourth 7 s, about 9.1 KiB/s, so the first is the
    // slowest.
    for (int i = 0; i < 4; ++i) {
        const auto member = add("127.0.0." + std::to_string(10 + i), start + i * 1s);
        table.ReportSent(member.get(), 0, start + i * 1s);
        table.ReportSent(member.get(), 64 * 1024, start + i * 1s + 10ms);
    }
    // Each address holds one place: nobody holds more than the newcomer, yet it is served,
    // and the reply that drains slowest goes.
    const auto dropped = admitNewcomer("127.0.0.1", start + 10s);
    EXPECT_EQ(dropped, members[0]);
}

TEST_F(FullTable, TheSlowestReplyGoesBeforeAnOlderOneThatDrainsWell) {
    // The oldest member moves 100 MiB in 9 s, so age alone would pick the wrong one. The next
    // sends 200 KiB in 8 s, or 25 KiB/s, and the third 50 KiB in 7 s, about 7 KiB/s.
    const auto fast = add("127.0.0.10", start);
    table.ReportSent(fast.get(), 0, start);
    table.ReportSent(fast.get(), 100 * 1024 * 1024, start + 9s);
    const auto slow = add("127.0.0.11", start + 1s);
    table.ReportSent(slow.get(), 0, start + 1s);
    table.ReportSent(slow.get(), 200 * 1024, start + 9s);
    const auto slower = add("127.0.0.12", start + 2s);
    table.ReportSent(slower.get(), 0, start + 2s);
    table.ReportSent(slower.get(), 50 * 1024, start + 9s);
    add("127.0.0.13", start + 3s); // busy without a reply yet (a listing, a scan)
    EXPECT_EQ(admitNewcomer("127.0.0.1", start + 10s), slower);
}

TEST_F(FullTable, ARecentReplyHasItsGraceAndTheLongestHoldingGroupGives) {
    // One host's /64 holds three places, a second host one; every reply is young.
    const auto first = add("2001:db8::1", start);
    add("2001:db8::2", start + 1s);
    add("2001:db8::3", start + 2s);
    // Admitted at the same moment as the first member, so the size of the group has to decide
    // between them, not age.
    const auto other = add("2001:db8:0:1::1", start);
    for (const auto& member : members) {
        // The replies start at second 3 and the newcomer comes half a second later, too soon for
        // zero bytes sent to count as slow.
        table.ReportSent(member.get(), 0, start + 3s);
    }
    EXPECT_EQ(admitNewcomer("2001:db8:0:2::1", start + 3500ms), first);
}

TEST_F(FullTable, AnIdleOrDrainingConnectionGoesBeforeAnyBusyOne) {
    add("127.0.0.10", start);
    const auto idle = add("127.0.0.11", start + 1s, Phase::Idle);
    const auto draining = add("127.0.0.11", start + 2s, Phase::Draining);
    add("127.0.0.13", start + 3s);
    // Within the group, the connection whose reply is whole on its way goes first.
    EXPECT_EQ(admitNewcomer("127.0.0.1", start + 10s), draining);
    // The newcomer now holds the freed place. Marked busy, it leaves the idle member as the only
    // one that is not busy for the next round.
    table.SetPhase(newcomer.get(), Phase::Busy);
    // The next call overwrites the newcomer field, so this copy keeps the earlier member alive.
    const auto first = newcomer;
    EXPECT_EQ(admitNewcomer("127.0.0.1", start + 11s), idle);
}

TEST(ConnectionTableGroups, OneSlash64HoldsNoMoreIdlePlacesThanOneAddress) {
    ConnectionTable table(1000);
    std::vector<std::shared_ptr<FakeMember>> members;
    std::shared_ptr<TableMember> dropped;
    // Admits kPerGroup + 1 members, and dropped keeps only the last result. The test relies on
    // kPerGroup being below the capacity of 1000, so that the group's limit and not a full table
    // forces the drop.
    for (std::size_t i = 0; i <= ConnectionTable::kPerGroup; ++i) {
        members.push_back(std::make_shared<FakeMember>());
        dropped = table.Admit(members.back(), "2001:db8::" + std::to_string(i + 1),
                              ConnectionTable::Clock::time_point{} + i * std::chrono::seconds(1));
    }
    EXPECT_EQ(dropped, members.front());
}

} // namespace
} // namespace lumadesk::demo
