/*
 * Checks network_totals, which sums received and sent octets over the interfaces that count. It
 * reads the full table on the first call, and again whenever the remembered list is a minute old,
 * the clock went back, or a listed interface vanished or stopped counting; otherwise it reads only
 * the listed indices. A fake source built from a map counts both kinds of read, and the last test
 * reads the real machine.
 */
#include "processes/network_totals.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

// Same flags, type and status as the wired adapter case, which counts.
InterfaceReading up(uint32_t index, uint64_t in, uint64_t out) {
    return InterfaceReading{index, 0x1, 6, if_oper_status_up, in, out};
}

// Interfaces that the test changes between calls, counting the reads.
struct FakeInterfaces {
    // Keyed by index, so table rows come out in index order.
    std::map<uint32_t, InterfaceReading> present;
    bool table_fails = false;
    int table_reads = 0;
    int entry_reads = 0;

    // The lambdas capture this, so the fake must outlive the source, and each call sees the map as
    // it is at that moment.
    InterfaceSource source() {
        return InterfaceSource{
            [this]() -> std::optional<std::vector<InterfaceReading>> {
                ++table_reads;
                if (table_fails) return std::nullopt;
                std::vector<InterfaceReading> rows;
                for (const auto& [index, r] : present) rows.push_back(r);
                return rows;
            },
            [this](uint32_t index) -> std::optional<InterfaceReading> {
                ++entry_reads;
                const auto it = present.find(index);
                if (it == present.end()) return std::nullopt;
                return it->second;
            },
        };
    }
};

}  // namespace

// In this table, an interface counts only with flag 0x01 set and 0x02 clear, a type other than
// loopback, and status 1. A 0x04 beside 0x01 makes no difference.
TEST(NetworkTotals, WhichInterfacesCount) {
    struct Case {
        const char* what;
        uint8_t flags;
        uint32_t type;
        uint32_t oper;
        bool counts;
    };
    const Case cases[] = {
        {"wired adapter", 0x01, 6, 1, true},
        {"wireless adapter, connector present", 0x05, 71, 1, true},
        {"virtual adapter", 0x00, 6, 1, false},
        {"filter on hardware", 0x03, 6, 1, false},
        {"filter alone", 0x02, 6, 1, false},
        {"software loopback", 0x01, if_type_software_loopback, 1, false},
        {"down", 0x01, 6, 2, false},
        {"not present", 0x01, 6, 6, false},
        {"dormant", 0x01, 6, 5, false},
    };
    for (const auto& c : cases) {
        const InterfaceReading r{1, c.flags, c.type, c.oper, 10, 20};
        EXPECT_EQ(interface_counts(r), c.counts) << c.what;
    }
}

// Loopback is left out, so 100+200 are received and 10+20 sent, and the indices keep 1 and 2 with
// the call's time.
TEST(NetworkTotals, FirstCallReadsTheTableAndRemembersWhatCounts) {
    FakeInterfaces net;
    net.present = {{1, up(1, 100, 10)}, {2, up(2, 200, 20)}, {3, up(3, 5, 5)}};
    net.present[3].type = if_type_software_loopback;
    NetInterfaceState state;
    const auto totals = network_totals(state, 50.0, net.source());
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->received, 300u);
    EXPECT_EQ(totals->sent, 30u);
    EXPECT_EQ(state.indices, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(state.listed_at, 50.0);
    EXPECT_EQ(net.table_reads, 1);
    EXPECT_EQ(net.entry_reads, 0);
}

TEST(NetworkTotals, WhenTheTableIsReadAgain) {
    struct Case {
        const char* what;
        double now;
        std::function<void(FakeInterfaces&)> change;
        int table_reads;  // after the second call
        uint64_t received;
    };
    // After the first call at 0.0, interface 1 reads 150, so the total is 150+200 = 350. A table
    // reread comes at 60 seconds, or when the clock reads earlier than the list's time. A missing
    // or down interface forces a reread too, leaving 150, while a new interface waits for the next
    // table.
    const Case cases[] = {
        {"within a minute: one by one", 59.9, [](FakeInterfaces&) {}, 1, 350},
        {"a minute old", 60.0, [](FakeInterfaces&) {}, 2, 350},
        {"clock reads earlier", -1.0, [](FakeInterfaces&) {}, 2, 350},
        {"adapter removed", 10.0, [](FakeInterfaces& n) { n.present.erase(2); }, 2, 150},
        {"adapter went down", 10.0, [](FakeInterfaces& n) { n.present[2].oper_status = 2; }, 2, 150},
        {"new adapter waits for the next table", 10.0, [](FakeInterfaces& n) { n.present[9] = up(9, 1000, 0); }, 1,
         350},
    };
    for (const auto& c : cases) {
        FakeInterfaces net;
        net.present = {{1, up(1, 100, 10)}, {2, up(2, 200, 20)}};
        NetInterfaceState state;
        ASSERT_TRUE(network_totals(state, 0.0, net.source()));
        net.present[1].in_octets = 150;
        c.change(net);
        const auto totals = network_totals(state, c.now, net.source());
        ASSERT_TRUE(totals) << c.what;
        EXPECT_EQ(net.table_reads, c.table_reads) << c.what;
        EXPECT_EQ(totals->received, c.received) << c.what;
    }
}

// With nothing counting, the list stays empty, the table is read on every call, and the totals are
// zero, not absent.
TEST(NetworkTotals, NoInterfaceCountsReadsTheTableEachTime) {
    FakeInterfaces net;
    net.present = {{1, up(1, 100, 10)}};
    net.present[1].status_flags = 0;
    NetInterfaceState state;
    for (int i = 0; i < 3; ++i) {
        const auto totals = network_totals(state, i, net.source());
        ASSERT_TRUE(totals);
        EXPECT_EQ(totals->received, 0u);
    }
    EXPECT_EQ(net.table_reads, 3);
}

// At 61 seconds a reread is due and fails, and the list and its time stay as they were.
TEST(NetworkTotals, TableFailureGivesNothingAndKeepsTheList) {
    FakeInterfaces net;
    net.present = {{1, up(1, 100, 10)}};
    NetInterfaceState state;
    ASSERT_TRUE(network_totals(state, 0.0, net.source()));
    net.table_fails = true;
    EXPECT_FALSE(network_totals(state, 61.0, net.source()));
    EXPECT_EQ(state.indices, (std::vector<uint32_t>{1}));
    EXPECT_EQ(state.listed_at, 0.0);
}

// (max-5)+10 and 7+max both stop at max, on the table path and on the per-index path.
TEST(NetworkTotals, SumsSaturate) {
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    FakeInterfaces net;
    net.present = {{1, up(1, max - 5, 7)}, {2, up(2, 10, max)}};
    NetInterfaceState state;
    const auto first = network_totals(state, 0.0, net.source());  // the table
    const auto second = network_totals(state, 1.0, net.source());  // one by one
    for (const auto& totals : {first, second}) {
        ASSERT_TRUE(totals);
        EXPECT_EQ(totals->received, max);
        EXPECT_EQ(totals->sent, max);
    }
}

// Needs a real system: each table row must read back by its index with the same type.
TEST(NetworkTotals, ReadsThisMachine) {
    const auto table = read_interface_table();
    ASSERT_TRUE(table);
    for (const InterfaceReading& r : *table) {
        const auto again = read_interface(r.index);
        ASSERT_TRUE(again) << r.index;
        EXPECT_EQ(again->index, r.index);
        EXPECT_EQ(again->type, r.type);
    }
    NetInterfaceState state;
    EXPECT_TRUE(read_network_totals(state));
}
