/*
 * Tests trace decoding from raw bytes upward. It parses property entries out of description
 * buffers and turns them into a layout of fixed offsets. It reads integers, bytes and UTF-16
 * strings through that layout, and it checks the two-call size query that fetches a description.
 * The TraceCounting fixture then drives whole events through on_trace_event with the fixture
 * describer and drains the results with take_trace_counts. That covers file naming, network
 * endpoints, caps and the pid filter, and the last test checks how add_trace_counts merges drained
 * batches.
 */
#include "activity/trace_decode.h"

#include <gtest/gtest.h>

#include "trace_fixtures.h"

using namespace trace_fixtures;

namespace {

// The expected layout pairs a map of name to {offset, size} for fixed properties with a map that
// holds the property that ended the walk, with its offset, when that property is a plain string.
struct LayoutCase {
    const char* what;
    std::vector<Property> properties;
    uint32_t pointer_size;
    EventLayout expected;
};

std::vector<EventProperty> as_properties(const std::vector<Property>& fixture) {
    return event_properties(event_info(fixture));
}

}  // namespace

TEST(EventLayout, WalksFixedPropertiesUntilOneHasNoFixedOffset) {
    // The walk adds sizes in order and stops at the first string, SID, complex (flags 1) or
    // externally sized (flags 2) property. It also stops at a zero-length binary or at a type it
    // has no size for. A count of 3 multiplies the size (3 × 4 = 12), and a count of 0 is taken as
    // 1. A pointer takes the given pointer size, and a repeated name keeps its last offset (A at
    // 4, not 0).
    const LayoutCase cases[] = {
        {"string ends the walk", {{"FileKey", Pointer}, {"FileName", UnicodeString}, {"After", UInt32}}, 8,
         {{{"FileKey", {0, 8}}}, {{"FileName", 8}}}},
        {"string with a count", {{"A", UInt8}, {"S", UnicodeString, 2}}, 8, {{{"A", {0, 1}}}, {}}},
        {"string with a length", {{"A", UInt8}, {"S", UnicodeString, 1, 4}}, 8, {{{"A", {0, 1}}}, {}}},
        {"complex property", {{"A", UInt32}, {"B", UInt32, 1, 0, 1}, {"C", UInt32}}, 8, {{{"A", {0, 4}}}, {}}},
        {"length from another property", {{"A", UInt32}, {"B", Binary, 1, 0, 2}}, 8, {{{"A", {0, 4}}}, {}}},
        {"binary of length 0", {{"A", UInt32}, {"B", Binary, 1, 0}, {"C", UInt32}}, 8, {{{"A", {0, 4}}}, {}}},
        {"binary of length 16", {{"A", UInt32}, {"B", Binary, 1, 16}, {"C", UInt16}}, 8,
         {{{"A", {0, 4}}, {"B", {4, 16}}, {"C", {20, 2}}}, {}}},
        {"SID", {{"A", UInt64}, {"User", Sid}, {"C", UInt32}}, 8, {{{"A", {0, 8}}}, {}}},
        {"pointer of 4", {{"P", Pointer}, {"Q", UInt32}}, 4, {{{"P", {0, 4}}, {"Q", {4, 4}}}, {}}},
        {"pointer of 8", {{"P", Pointer}, {"Q", UInt32}}, 8, {{{"P", {0, 8}}, {"Q", {8, 4}}}, {}}},
        {"count 0 counts as 1", {{"A", UInt16, 0}, {"B", UInt16}}, 8, {{{"A", {0, 2}}, {"B", {2, 2}}}, {}}},
        {"count 3", {{"A", UInt32, 3}, {"B", UInt8}}, 8, {{{"A", {0, 12}}, {"B", {12, 1}}}, {}}},
        {"repeated name", {{"A", UInt32}, {"A", UInt64}}, 8, {{{"A", {4, 8}}}, {}}},
        {"type outside the fixed ones", {{"A", UInt32}, {"Ansi", 2}, {"B", UInt32}}, 8, {{{"A", {0, 4}}}, {}}},
        {"type 22", {{"A", UInt32}, {"X", 22}}, 8, {{{"A", {0, 4}}}, {}}},
        {"every fixed size", {{"a", 3}, {"b", 5}, {"c", 11}, {"d", 13}, {"e", 20}, {"f", 12}, {"g", 17}, {"h", 21},
                              {"i", 15}, {"j", 18}},
         8,
         {{{"a", {0, 1}}, {"b", {1, 2}}, {"c", {3, 4}}, {"d", {7, 4}}, {"e", {11, 4}}, {"f", {15, 8}},
           {"g", {23, 8}}, {"h", {31, 8}}, {"i", {39, 16}}, {"j", {55, 16}}},
          {}}},
    };
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(build_event_layout(as_properties(c.properties), c.pointer_size), c.expected) << c.what;
    }
}

TEST(EventLayout, PropertiesStopAtAnEntryThatDoesNotFit) {
    std::vector<std::byte> info = event_info({{"A", UInt32}, {"B", UInt64}});
    put(info, 104, 5, 4);  // claims five
    // This keeps the header, the first 24-byte entry and 10 more bytes. The second entry no longer
    // fits, so parsing stops after one, and the first entry's name, stored after both entries,
    // falls outside.
    info.resize(event_info_header + event_property_size + 10);
    const auto properties = event_properties(info);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].in_type, UInt32);
    EXPECT_EQ(properties[0].name, "");  // its name lay beyond the cut
    // 111 bytes is one short of the 112-byte header, so no entry is read.
    EXPECT_TRUE(event_properties(std::vector<std::byte>(111)).empty());
}

TEST(EventLayout, SizeQueryLimits) {
    struct Case {
        uint32_t first_status;
        uint32_t first_size;
        uint32_t second_status;
        bool fetched;
        size_t buffer;
    };
    // The first call gets no buffer. Only status 122 with a size from 1 up to 1 MiB leads to a
    // second call, with a zeroed buffer rounded up to a multiple of 8 (13 → 16, 1 → 8). Any other
    // first status, a size of 0 or over 1 MiB, or a failing second call yields nothing.
    const Case cases[] = {
        {122, 13, 0, true, 16},        {122, 1, 0, true, 8},      {122, 1024 * 1024, 0, true, 1024 * 1024},
        {122, 1024 * 1024 + 1, 0, false, 0}, {122, 0, 0, false, 0}, {0, 64, 0, false, 0},
        {1168, 64, 0, false, 0},       {122, 64, 87, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<size_t> given;
        // This checks both halves of the protocol: the size query arrives with size 0, and the
        // filling call receives a buffer that is already zeroed.
        const EventDescriber describe = [&](const TraceEventRecord&, std::byte* buffer, uint32_t& size) -> uint32_t {
            if (!buffer) {
                EXPECT_EQ(size, 0u);
                size = c.first_size;
                return c.first_status;
            }
            given.push_back(size);
            for (uint32_t i = 0; i < size; ++i) EXPECT_EQ(buffer[i], std::byte{0});
            return c.second_status;
        };
        const auto info = fetch_event_info(TraceEventRecord{}, describe);
        EXPECT_EQ(info.has_value(), c.fetched) << c.first_status << " " << c.first_size;
        if (info) {
            EXPECT_EQ(info->size(), c.buffer);
            EXPECT_EQ(given, std::vector<size_t>{c.buffer});
        }
    }
}

TEST(EventLayout, PropertyReadsStayInsideTheData) {
    // The data below is 14 bytes: byte at 0, word at 1, three at 3 and quad at 6. far would end at
    // 16, and huge overflows once its size is added. text starts at 6 and beyond starts at 15,
    // past the end.
    const EventLayout layout = {{{"byte", {0, 1}}, {"word", {1, 2}}, {"three", {3, 3}}, {"quad", {6, 8}},
                                 {"far", {12, 4}}, {"huge", {UINT64_MAX - 1, 4}}},
                                {{"text", 6}, {"beyond", 15}}};
    std::vector<std::byte> data;
    append(data, 0x7f, 1);
    append(data, 0x1234, 2);
    append(data, 0xabcdef, 3);
    append(data, 0x0102030405060708, 8);
    EXPECT_EQ(read_integer_property(data, layout, "byte"), 0x7fu);
    EXPECT_EQ(read_integer_property(data, layout, "word"), 0x1234u);
    EXPECT_EQ(read_integer_property(data, layout, "three"), std::nullopt);  // no 3-byte integers
    EXPECT_EQ(read_integer_property(data, layout, "quad"), 0x0102030405060708u);
    EXPECT_EQ(read_integer_property(data, layout, "far"), std::nullopt);   // ends past the data
    EXPECT_EQ(read_integer_property(data, layout, "huge"), std::nullopt);  // overflows
    EXPECT_EQ(read_integer_property(data, layout, "missing"), std::nullopt);
    // Byte reads accept any width, so the 3-byte field that is refused as an integer can still be
    // read as bytes.
    ASSERT_TRUE(read_bytes_property(data, layout, "three"));
    EXPECT_EQ(read_bytes_property(data, layout, "three")->size(), 3u);
    // The string runs to the end of the data without a NUL (8 bytes: 4 units).
    EXPECT_EQ(read_string_property(data, layout, "text")->size(), 4 * 2u);  // U+0708 .. U+0102, two bytes each
    EXPECT_EQ(read_string_property(data, layout, "beyond"), std::nullopt);
}

TEST(WideStringAt, ReadsUpToNulOrEnd) {
    // The bytes are a, b, NUL at 0..5, then c at 6..7 with no NUL, then a lone 0x41 at 8 that
    // cannot form a UTF-16 unit.
    std::vector<std::byte> buffer;
    append_wide(buffer, u"ab", true);
    append_wide(buffer, u"c", false);
    append(buffer, 0x41, 1);  // a trailing odd byte
    EXPECT_EQ(wide_string_at(buffer, 0), "ab");
    // The read from 6 stops after the last whole unit and drops the odd trailing byte.
    EXPECT_EQ(wide_string_at(buffer, 6), "c");
    EXPECT_EQ(wide_string_at(buffer, 2), "b");
    EXPECT_EQ(wide_string_at(buffer, buffer.size()), "");
    // Offsets at or past the end give an empty string instead of failing.
    EXPECT_EQ(wide_string_at(buffer, buffer.size() + 1), "");
    std::vector<std::byte> lone;
    append(lone, 0xD800, 2);
    append(lone, 'x', 2);
    // An unpaired high surrogate becomes U+FFFD, and decoding goes on with the next unit.
    EXPECT_EQ(wide_string_at(lone, 0), "\uFFFDx");
}

// Each test gets fresh shared state with no pid filter, plus a consumer that uses the fixture
// describer, so schemas.asked counts the description lookups made while decoding.
class TraceCounting : public ::testing::Test {
protected:
    SharedTraceState shared = new_shared_trace_state(std::nullopt);
    FixtureSchemas schemas;
    TraceConsumer consumer{shared, schemas.describer()};

    void feed(const FixtureEvent& e) { on_trace_event(e.record(), consumer); }
    TraceCounts take() { return take_trace_counts(*shared); }
};

namespace {

// Returns a zero FileIo when either the pid or the path is absent.
FileIo io_of(const TraceCounts& counts, uint32_t pid, const std::string& path) {
    const auto paths = counts.files.find(pid);
    if (paths == counts.files.end()) return {};
    const auto found = paths->second.find(std::make_shared<const std::string>(path));
    return found == paths->second.end() ? FileIo{} : found->second;
}

}  // namespace

TEST_F(TraceCounting, FileNamesComeFromKeyThenObject) {
    // The name map is looked up by the string a key points to, so a fresh pointer finds an
    // existing path. This read of object 0x10 / key 0x20 comes before any name is known, so it
    // lands on the empty path.
    feed(io_event(false, 7, 0x10, 0x20, 100));  // never named
    feed(create_event(0x10, u"\\Device\\HarddiskVolume3\\object.txt"));
    feed(name_event(10, 0x20, u"\\Device\\HarddiskVolume3\\key.txt"));
    feed(io_event(false, 7, 0x10, 0x20, 5));
    // After event 11 for the same key, the key's name is no longer used, and the next write falls
    // back to the object's name.
    feed(name_event(11, 0x20, u"\\Device\\HarddiskVolume3\\key.txt"));
    feed(io_event(true, 7, 0x10, 0x20, 9));
    const TraceCounts counts = take();
    EXPECT_EQ(io_of(counts, 7, ""), (FileIo{100, 0}));
    EXPECT_EQ(io_of(counts, 7, "\\Device\\HarddiskVolume3\\key.txt"), (FileIo{5, 0}));
    EXPECT_EQ(io_of(counts, 7, "\\Device\\HarddiskVolume3\\object.txt"), (FileIo{0, 9}));
    EXPECT_EQ(counts.events, 6u);
    // Each id costs two describer calls: the size query and the filling call.
    EXPECT_EQ(schemas.asked, 2 * 5);  // each of 15, 12, 10, 11 and 16 described once
}

TEST_F(TraceCounting, PathCapSendsNewPathsToTheEmptyPath) {
    // There are 2001 files, each read once by pid 3, with distinct one-character names from U+4E00
    // upward. By the 2001st file the path cap is reached, so that byte goes to the empty path.
    for (uint64_t i = 0; i < 2001; ++i) {
        feed(create_event(i + 1, u"\\f" + std::u16string(1, static_cast<char16_t>(0x4e00 + i))));
        feed(io_event(false, 3, i + 1, 0, 1));
    }
    feed(io_event(false, 3, 1, 0, 10));  // a path already known keeps its bytes
    const TraceCounts counts = take();
    EXPECT_EQ(counts.files.at(3).size(), 2001u);  // 2,000 paths and the empty one
    EXPECT_EQ(io_of(counts, 3, ""), (FileIo{1, 0}));
    // The first file has 1 byte from the loop plus 10 from the later read.
    EXPECT_EQ(io_of(counts, 3, "\\f\u4e00"), (FileIo{11, 0}));
}

TEST_F(TraceCounting, NetworkEvents) {
    const std::vector<uint8_t> v4 = {93, 184, 216, 34};
    std::vector<uint8_t> v6(16, 0);
    v6[0] = 0x20, v6[1] = 0x01, v6[15] = 1;
    feed(net_event(10, 5, 1000, v4, 443));  // TCP send IPv4, port big-endian 0x01BB
    feed(net_event(11, 5, 300, v4, 443));
    feed(net_event(59, 5, 20, v6, 53));    // UDP receive IPv6
    feed(net_event(42, 0, 50, v4, 53));    // process 0: an event only
    // Event 26 is redescribed with an 8-byte daddr, and its data is padded to match. Its 70 bytes
    // are not counted, and it only adds to the event total.
    FixtureEvent odd = net_event(26, 5, 70, v4, 80);
    schemas.infos[{TraceProvider::Network, 26}] = event_info(
        {{"PID", UInt32}, {"size", UInt32}, {"daddr", Binary, 1, 8}, {"dport", UInt16}});
    odd.data.insert(odd.data.begin() + 12, 4, std::byte{0});  // an 8-byte address
    feed(odd);
    const TraceCounts counts = take();
    // The five events are ids 10, 11, 59, 42 and 26. The records carry pid 999, so bytes are
    // credited by the PID field in the data.
    EXPECT_EQ(counts.events, 5u);
    ASSERT_EQ(counts.network.size(), 1u);
    const NetIo& io = counts.network.at(5);
    EXPECT_EQ(io.sent, 1000u);
    // 300 comes from id 11 and 20 from id 59, while id 10 supplies the only send.
    EXPECT_EQ(io.received, 320u);
    SocketAddress web{IpAddress::v4(93, 184, 216, 34), 443};
    SocketAddress dns{{true, {}}, 53};
    std::copy(v6.begin(), v6.end(), dns.ip.bytes.begin());
    EXPECT_EQ(io.endpoints.at(web), (EndpointIo{1000, 300}));
    EXPECT_EQ(io.endpoints.at(dns), (EndpointIo{0, 20}));
}

TEST_F(TraceCounting, EndpointCapKeepsTheProcessTotals) {
    // There are 501 distinct endpoints for pid 8. The 501st is kept out of the endpoint map, but
    // its 10 bytes still reach the process total of 5010.
    for (int i = 0; i < 501; ++i)
        feed(net_event(10, 8, 10, {10, 0, static_cast<uint8_t>(i / 256), static_cast<uint8_t>(i % 256)}, 80));
    const TraceCounts counts = take();
    EXPECT_EQ(counts.network.at(8).endpoints.size(), 500u);
    EXPECT_EQ(counts.network.at(8).sent, 5010u);
}

TEST_F(TraceCounting, FilterAndDrains) {
    // An empty filter list drops every process's bytes, but the events are still counted.
    set_trace_pid_filter(*shared, std::vector<uint32_t>{});
    feed(io_event(false, 7, 1, 1, 10));
    feed(net_event(10, 7, 10, {1, 2, 3, 4}, 80));
    TraceCounts counts = take();
    EXPECT_TRUE(counts.files.empty());
    EXPECT_TRUE(counts.network.empty());
    EXPECT_EQ(counts.events, 2u);

    set_trace_pid_filter(*shared, std::vector<uint32_t>{7});
    feed(io_event(false, 7, 1, 1, 10));
    feed(io_event(false, 9, 1, 1, 10));
    counts = take();
    EXPECT_EQ(counts.files.size(), 1u);
    EXPECT_TRUE(counts.files.contains(7));

    set_trace_pid_filter(*shared, std::nullopt);
    feed(io_event(false, 9, 1, 1, 10));
    EXPECT_TRUE(take().files.contains(9));
    // take drains the state, so a second take right after it is empty with zero events.
    counts = take();
    EXPECT_TRUE(counts.files.empty());
    EXPECT_EQ(counts.events, 0u);
}

TEST_F(TraceCounting, OtherAndUndescribedEvents) {
    FixtureEvent other = io_event(false, 7, 1, 1, 10);
    other.id = 14;  // a Kernel-File event that is not counted
    feed(other);
    other.provider = TraceProvider::Other;
    other.id = 15;
    feed(other);
    // With the read description removed, the first id-15 read asks once and gets not-found, and
    // the second is not described again. Only these two reads count as events, while the id-14 and
    // Other events are neither counted nor described.
    schemas.infos.erase({TraceProvider::File, 15});
    feed(io_event(false, 7, 1, 1, 10));
    feed(io_event(false, 7, 1, 1, 10));
    const TraceCounts counts = take();
    EXPECT_EQ(counts.events, 2u);
    EXPECT_TRUE(counts.files.empty());
    EXPECT_EQ(schemas.asked, 1);  // the missing description is remembered
}

TEST_F(TraceCounting, NameMapEmptiesWhenFull) {
    TraceState& state = shared->state;
    for (uint64_t i = 0; i < trace_name_cap; ++i) remember_file_name(state.names_by_object, i, "x");
    EXPECT_EQ(state.names_by_object.size(), trace_name_cap);
    remember_file_name(state.names_by_object, 1, "");  // ignored
    EXPECT_EQ(state.names_by_object.size(), trace_name_cap);
    // A new object arriving at a full map clears the map and then stores this one name.
    remember_file_name(state.names_by_object, trace_name_cap, "y");
    EXPECT_EQ(state.names_by_object.size(), 1u);
}

namespace {

TraceCounts batch_of(uint32_t pid, const std::string& path, FileIo io, uint64_t sent, uint64_t events) {
    TraceCounts batch;
    batch.files[pid][std::make_shared<const std::string>(path)] = io;
    NetIo& net = batch.network[pid];
    net.sent = sent;
    net.endpoints[{IpAddress::v4(1, 1, 1, 1), 443}] = {sent, 0};
    batch.events = events;
    return batch;
}

}  // namespace

TEST(AddTraceCounts, SumsPerProcessPathAndEndpoint) {
    TraceCounts totals;
    add_trace_counts(totals, TraceCounts{});
    EXPECT_TRUE(totals.files.empty() && totals.network.empty() && totals.events == 0);

    add_trace_counts(totals, batch_of(1, "A", {1, 2}, 10, 3));
    add_trace_counts(totals, batch_of(1, "A", {1, 2}, 10, 3));
    // Paths match by exact case, so "a" stays apart from "A". This batch also adds a zero-byte
    // entry to the same endpoint. Events total 3 + 3 + 0 + 1 = 7.
    add_trace_counts(totals, batch_of(1, "a", {5, 0}, 0, 0));
    add_trace_counts(totals, batch_of(2, "A", {7, 0}, 1, 1));
    EXPECT_EQ(totals.events, 7u);
    EXPECT_EQ(io_of(totals, 1, "A"), (FileIo{2, 4}));
    EXPECT_EQ(io_of(totals, 1, "a"), (FileIo{5, 0}));
    EXPECT_EQ(io_of(totals, 2, "A"), (FileIo{7, 0}));
    EXPECT_EQ(totals.network.at(1).sent, 20u);
    EXPECT_EQ(totals.network.at(1).endpoints.at({IpAddress::v4(1, 1, 1, 1), 443}), (EndpointIo{20, 0}));
    EXPECT_EQ(totals.network.at(2).sent, 1u);
}
