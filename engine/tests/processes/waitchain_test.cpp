/*
 * Tests the wait-chain code: parsing raw node records into thread and object nodes, mapping status
 * and type codes, deciding when a hung thread's chain is read again, and keeping one shared chain
 * record per not-responding process across passes. NodeBytes builds the records by hand, and
 * FakeReader stands in for the reader and counts its calls. Each call to update_wait_chains is
 * given the hung pid and thread pairs, a pass number, a time and a hang timestamp, and the tests
 * inspect the HangMap it leaves.
 */
#include "processes/waitchain.h"

#include <gtest/gtest.h>


namespace {

// WAITCHAIN_NODE_INFO records built byte by byte, little-endian as Windows lays them out.
struct NodeBytes {
    std::vector<unsigned char> bytes;

    // Writes the lowest byte first, at offsets the caller keeps inside a record already added.
    void put_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    // Each record is wait_node_bytes long and zero-filled, with the type in its first four bytes
    // and the status in the next four. It returns the record's start.
    size_t add_record(uint32_t type, uint32_t status) {
        const size_t at = bytes.size();
        bytes.resize(at + wait_node_bytes, 0);
        put_u32(at, type);
        put_u32(at + 4, status);
        return at;
    }
    // Thread records use type 8, with the pid at offset 8 and the thread id at offset 12.
    void thread(uint32_t pid, uint32_t tid, uint32_t status) {
        const size_t at = add_record(8, status);
        put_u32(at + 8, pid);
        put_u32(at + 12, tid);
    }
    // Object records carry status 3 and the name as little-endian UTF-16 from offset 8, cut at 128
    // units. When the name is shorter, the zero fill after it ends it.
    void object(uint32_t type, const std::u16string& name) {
        const size_t at = add_record(type, 3);
        for (size_t i = 0; i < name.size() && i < 128; ++i) {
            bytes[at + 8 + 2 * i] = static_cast<unsigned char>(name[i] & 0xFF);
            bytes[at + 8 + 2 * i + 1] = static_cast<unsigned char>(name[i] >> 8);
        }
    }
};

WaitNode thread_node(uint32_t pid, uint32_t tid, WaitThreadState state) { return WaitThreadNode{pid, tid, state}; }
WaitNode object_node(std::string name, WaitObjectKind kind) { return WaitObjectNode{std::move(name), kind}; }

}  // namespace

TEST(WaitChain, ThreadStates) {
    struct Case {
        uint32_t status;
        WaitThreadState state;
    };
    // Only statuses 2 to 5 name a state; anything else, including the largest value, is Other.
    const Case cases[] = {
        {0, WaitThreadState::Other},   {1, WaitThreadState::Other},   {2, WaitThreadState::Running},
        {3, WaitThreadState::Blocked}, {4, WaitThreadState::PidOnly}, {5, WaitThreadState::PidOnly},
        {6, WaitThreadState::Other},   {10, WaitThreadState::Other},  {0xFFFFFFFF, WaitThreadState::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(wait_thread_state(c.status), c.state) << c.status;
}

TEST(WaitChain, ObjectKinds) {
    struct Case {
        uint32_t type;
        WaitObjectKind kind;
    };
    // Codes missing from the table, here 0, 10 and 13, map to Other.
    const Case cases[] = {
        {0, WaitObjectKind::Other},          {1, WaitObjectKind::CriticalSection}, {2, WaitObjectKind::SendMessage},
        {3, WaitObjectKind::Mutex},          {4, WaitObjectKind::Alpc},            {5, WaitObjectKind::Com},
        {6, WaitObjectKind::ThreadWait},     {7, WaitObjectKind::ProcessWait},     {9, WaitObjectKind::ComActivation},
        {10, WaitObjectKind::Other},         {11, WaitObjectKind::SocketIo},       {12, WaitObjectKind::SmbIo},
        {13, WaitObjectKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(wait_object_kind(c.type), c.kind) << c.type;
}

TEST(WaitChain, ParsesThreadAndObjectNodes) {
    NodeBytes b;
    b.thread(100, 200, 3);
    b.object(3, u"Local\\Lock");
    b.object(11, u"");
    b.thread(300, 400, 2);
    const std::vector<WaitNode> expected = {
        thread_node(100, 200, WaitThreadState::Blocked),
        object_node("Local\\Lock", WaitObjectKind::Mutex),
        object_node("", WaitObjectKind::SocketIo),
        thread_node(300, 400, WaitThreadState::Running),
    };
    // Records are parsed in order, and an object with an empty name still yields a node.
    EXPECT_EQ(parse_wait_nodes(b.bytes, 4), expected);
}

TEST(WaitChain, ObjectNames) {
    struct Case {
        std::u16string units;
        std::string name;
    };
    // Names stop at the first NUL or after 128 units. An unpaired surrogate becomes the
    // replacement character, and other text is converted to UTF-8.
    const Case cases[] = {
        {u"Mutex\0trailing", "Mutex"},                                   // up to the first NUL
        {std::u16string(128, u'x'), std::string(128, 'x')},              // no NUL in 128 units
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xEF\xBF\xBD" "b"},  // unpaired surrogate
        {u"Ä€", "\xC3\x84\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        NodeBytes b;
        b.object(3, c.units);
        const auto nodes = parse_wait_nodes(b.bytes, 1);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(std::get<WaitObjectNode>(nodes[0]).name, c.name);
    }
}

TEST(WaitChain, NodeCountIsBounded) {
    NodeBytes b;
    for (uint32_t i = 0; i < 20; ++i) b.thread(1, i, 3);
    struct Case {
        size_t records;  // whole records handed over
        uint32_t count;  // count that Windows returned
        size_t nodes;
    };
    // The node count is the smallest of the count given, 16, and the number of whole records
    // supplied.
    const Case cases[] = {
        {20, 0, 0},    // a readable, empty chain
        {20, 3, 3},
        {20, 17, 16},  // more than a chain can hold: cut to 16
        {20, 1000, 16},
        {2, 5, 2},     // never past the bytes given
    };
    for (const auto& c : cases) {
        const std::span<const unsigned char> bytes(b.bytes.data(), c.records * wait_node_bytes);
        const auto nodes = parse_wait_nodes(bytes, c.count);
        EXPECT_EQ(nodes.size(), c.nodes) << c.records << " " << c.count;
        if (!nodes.empty()) {
            // The last node's tid equals its index, so nodes are taken from the front and in
            // order.
            EXPECT_EQ(std::get<WaitThreadNode>(nodes.back()).tid, nodes.size() - 1);
        }
    }
}

TEST(WaitChain, ChainReadDue) {
    const HangEntry entry{7, 100.0, nullptr};
    struct Case {
        const HangEntry* entry;
        uint32_t tid;
        double now;
        bool due;
    };
    // A read is due when nothing was read yet, when a different thread is hung, or when 3 seconds
    // have passed since read_at. A clock earlier than read_at means waiting.
    const Case cases[] = {
        {nullptr, 7, 100.0, true},  // first seen hung
        {&entry, 8, 100.5, true},   // another thread is hung now
        {&entry, 7, 100.0, false},
        {&entry, 7, 102.99, false},
        {&entry, 7, 103.0, true},
        {&entry, 7, 99.0, false},   // the clock reads earlier than the last read
    };
    for (const auto& c : cases) EXPECT_EQ(chain_read_due(c.entry, c.tid, c.now), c.due) << c.tid << " " << c.now;
}

namespace {

// Reads that count themselves and give a one-node chain naming the thread asked about.
struct FakeReader {
    int reads = 0;
    bool unreadable = false;
    std::function<WaitChainRead(uint32_t)> fn() {
        return [this](uint32_t tid) {
            ++reads;
            WaitChainRead r;
            r.unreadable = unreadable;
            if (!unreadable) {
                r.nodes.push_back(WaitThreadNode{1, tid, WaitThreadState::Blocked});
                // Thread 66 is reported as a cycle, so tests can see is_cycle carried into the
                // stored chain.
                r.is_cycle = tid == 66;
            }
            return r;
        };
    }
};

}  // namespace

TEST(WaitChain, NewHangIsReadAndMarked) {
    struct Case {
        uint64_t pass;
        bool hung_at_start;
    };
    // A hang first seen in pass 1 or 2 is marked as present from the start; one first seen in a
    // later pass is not.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {50, false}};
    for (const auto& c : cases) {
        HangMap map;
        FakeReader reader;
        // The chain is stored with read_at set to the time given and hung_since set to the
        // timestamp.
        update_wait_chains(map, {{10, 66}}, c.pass, 5.0, 1234, reader.fn());
        ASSERT_EQ(map.count(10), 1u);
        const HangEntry& e = map.at(10);
        EXPECT_EQ(e.tid, 66u);
        EXPECT_EQ(e.read_at, 5.0);
        EXPECT_EQ(e.chain->hung_since, 1234u);
        EXPECT_EQ(e.chain->hung_at_start, c.hung_at_start) << c.pass;
        EXPECT_TRUE(e.chain->is_cycle);
        EXPECT_FALSE(e.chain->unreadable);
        EXPECT_EQ(e.chain->nodes.size(), 1u);
        EXPECT_EQ(reader.reads, 1);
    }
}

TEST(WaitChain, StaysHungForAMinute) {
    HangMap map;
    FakeReader reader;
    update_wait_chains(map, {{10, 20}}, 1, 0.0, 1000, reader.fn());
    // One pass a second for a minute gives reads at seconds 0, 3, ..., 57, which makes 20.
    // hung_since stays at the first timestamp.
    for (int second = 1; second < 60; ++second) {
        update_wait_chains(map, {{10, 20}}, 1 + second, second, 1000 + second * 10'000'000ULL, reader.fn());
    }
    EXPECT_EQ(reader.reads, 20);  // every 3 seconds, not every pass
    EXPECT_EQ(map.at(10).chain->hung_since, 1000u);
    EXPECT_TRUE(map.at(10).chain->hung_at_start);
}

TEST(WaitChain, KeepsChainUntilDue) {
    HangMap map;
    FakeReader reader;
    update_wait_chains(map, {{10, 20}}, 5, 0.0, 1000, reader.fn());
    const auto first = map.at(10).chain;
    // 2.5 seconds is under the 3-second wait, so the entry and the chain it points to stay as they
    // were.
    update_wait_chains(map, {{10, 20}}, 6, 2.5, 2000, reader.fn());
    EXPECT_EQ(map.at(10).chain, first);  // the same shared record, not a copy
    EXPECT_EQ(map.at(10).read_at, 0.0);
    EXPECT_EQ(reader.reads, 1);
}

TEST(WaitChain, NewThreadIsReadAtOnceAndKeepsTheHangStart) {
    HangMap map;
    FakeReader reader;
    update_wait_chains(map, {{10, 20}}, 2, 0.0, 1000, reader.fn());
    // A different hung thread is read at once, and hung_since and hung_at_start carry over from
    // the earlier chain.
    update_wait_chains(map, {{10, 21}}, 7, 1.0, 9000, reader.fn());
    EXPECT_EQ(reader.reads, 2);
    const HangEntry& e = map.at(10);
    EXPECT_EQ(e.tid, 21u);
    EXPECT_EQ(e.read_at, 1.0);
    EXPECT_EQ(e.chain->hung_since, 1000u);
    EXPECT_TRUE(e.chain->hung_at_start);
    EXPECT_EQ(std::get<WaitThreadNode>(e.chain->nodes[0]).tid, 21u);
}

TEST(WaitChain, RecoveredProcessLosesItsChainAndStartsAfresh) {
    HangMap map;
    FakeReader reader;
    update_wait_chains(map, {{10, 20}, {11, 30}}, 1, 0.0, 1000, reader.fn());
    const std::weak_ptr<const WaitChain> old = map.at(10).chain;
    // Pid 10 is missing from this pass's list, so its entry is erased while pid 11 stays.
    update_wait_chains(map, {{11, 30}}, 4, 1.0, 2000, reader.fn());
    EXPECT_EQ(map.count(10), 0u);
    EXPECT_TRUE(old.expired());  // the reference is released with the entry
    EXPECT_EQ(map.count(11), 1u);

    // Pid 10 returning in pass 5 counts as a new hang, with a new hung_since and not hung at
    // start; pid 11, now absent, is dropped.
    update_wait_chains(map, {{10, 20}}, 5, 2.0, 3000, reader.fn());
    EXPECT_EQ(map.count(11), 0u);
    EXPECT_EQ(map.at(10).chain->hung_since, 3000u);
    EXPECT_FALSE(map.at(10).chain->hung_at_start);

    // An empty list clears every entry.
    update_wait_chains(map, {}, 6, 3.0, 4000, reader.fn());
    EXPECT_TRUE(map.empty());
}

TEST(WaitChain, UnreadableChainIsKeptAndRetried) {
    HangMap map;
    FakeReader reader;
    reader.unreadable = true;
    // An unreadable chain keeps the process in the map with no nodes, and it is retried on the
    // usual 3-second cadence.
    update_wait_chains(map, {{10, 20}}, 4, 0.0, 1000, reader.fn());
    ASSERT_EQ(map.count(10), 1u);  // still counts as not responding
    EXPECT_TRUE(map.at(10).chain->unreadable);
    EXPECT_TRUE(map.at(10).chain->nodes.empty());
    update_wait_chains(map, {{10, 20}}, 5, 3.0, 2000, reader.fn());
    EXPECT_EQ(reader.reads, 2);
}

TEST(WaitChain, DumpText) {
    struct Case {
        std::vector<WaitNode> nodes;
        std::string text;
    };
    // Nodes print as a bracketed, comma-separated list. Control characters in object names print
    // as spaces, and an Alpc object prints as Request.
    const Case cases[] = {
        {{}, "[]"},
        {{thread_node(4, 8, WaitThreadState::Blocked)}, "[Thread { pid: 4, tid: 8, state: Blocked }]"},
        {{thread_node(1, 2, WaitThreadState::Running), object_node("m", WaitObjectKind::Mutex),
          thread_node(3, 4, WaitThreadState::PidOnly), object_node("", WaitObjectKind::Other),
          thread_node(5, 6, WaitThreadState::Other)},
         "[Thread { pid: 1, tid: 2, state: Running }, Object { kind: Mutex, name: \"m\" }, "
         "Thread { pid: 3, tid: 4, state: PidOnly }, Object { kind: Other, name: \"\" }, "
         "Thread { pid: 5, tid: 6, state: Other }]"},
        {{object_node("a\nb\x7F" "c", WaitObjectKind::Alpc)}, "[Object { kind: Request, name: \"a b c\" }]"},
    };
    for (const auto& c : cases) {
        WaitChain chain;
        chain.nodes = c.nodes;
        EXPECT_EQ(wait_chain_text(chain), c.text);
    }
}

TEST(WaitChain, ObjectKindWords) {
    struct Case {
        WaitObjectKind kind;
        const char* word;
    };
    // Each kind has a fixed word, and the same words appear in wait_chain_text's output, as the
    // Mutex, Other and Request cases above show.
    const Case cases[] = {
        {WaitObjectKind::SendMessage, "Message"},   {WaitObjectKind::CriticalSection, "Section"},
        {WaitObjectKind::Mutex, "Mutex"},           {WaitObjectKind::Alpc, "Request"},
        {WaitObjectKind::Com, "Com"},               {WaitObjectKind::ComActivation, "ComStart"},
        {WaitObjectKind::ThreadWait, "ThreadEnd"},  {WaitObjectKind::ProcessWait, "ProcessEnd"},
        {WaitObjectKind::SocketIo, "Network"},      {WaitObjectKind::SmbIo, "NetworkDrive"},
        {WaitObjectKind::Other, "Other"},
    };
    for (const auto& c : cases) EXPECT_STREQ(wait_object_kind_word(c.kind), c.word);
}
