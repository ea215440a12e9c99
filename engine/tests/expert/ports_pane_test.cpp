/*
 * Checks build_ports_pane's Listening, Connections and Disks tabs, and the text helpers
 * address_port_text, milliseconds_text and disk_verdict. Process names come from the Snapshot's
 * app groups by pid, and a null connection table or disk list means the data is still being read.
 * The address cases show IPv6 zero-run compression and mapped IPv4 output. The disk cases show how
 * read time, write time and queue length pick a verdict and a row tone.
 */
#include "expert/ports_pane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

SocketAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    SocketAddress s;
    s.ip = IpAddress::v4(a, b, c, d);
    s.port = port;
    return s;
}

// Writes each 16-bit group as two bytes, high byte first, into the 16-byte address.
SocketAddress v6(std::array<uint16_t, 8> groups, uint16_t port) {
    SocketAddress s;
    s.ip.v6 = true;
    for (size_t i = 0; i < 8; ++i) {
        s.ip.bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        s.ip.bytes[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xFF);
    }
    s.port = port;
    return s;
}

TEST(PortsPane, AddressTexts) {
    struct Case {
        SocketAddress address;
        const char* text;
    };
    const Case cases[] = {
        {v4(192, 168, 1, 4, 443), "192.168.1.4:443"},
        {v6({0, 0, 0, 0, 0, 0, 0, 0}, 80), "[::]:80"},
        {v6({0, 0, 0, 0, 0, 0, 0, 1}, 80), "[::1]:80"},
        {v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}, 1), "[2001:db8::1:0:0:1]:1"},
        {v6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}, 1), "[2001:db8:0:1:1:1:1:1]:1"},
        {v6({0xfe80, 0, 0, 0, 0xABCD, 0, 0, 0}, 2), "[fe80::abcd:0:0:0]:2"},
        {v6({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001}, 3), "[::ffff:10.0.0.1]:3"},
    };
    for (const Case& c : cases) EXPECT_EQ(address_port_text(c.address), c.text);
}

// Only pid 300 has a name in this sample.
Snapshot ports_sample() {
    Snapshot s;
    AppGroup line;
    ProcessInfo web;
    web.pid = 300;
    web.name = "Web server";
    line.members = {web};
    s.apps = {line};
    return s;
}

TEST(PortsPane, ListeningAndConnections) {
    const Snapshot s = ports_sample();
    const ConnectionTable table = {
        {v4(0, 0, 0, 0, 443), std::nullopt, 300, protocol_tcp, ConnState::Listening},
        {v4(0, 0, 0, 0, 80), std::nullopt, 300, protocol_tcp, ConnState::Listening},
        {v6({0, 0, 0, 0, 0, 0, 0, 0}, 80), std::nullopt, 4, protocol_tcp, ConnState::Listening},
        {v4(0, 0, 0, 0, 5353), std::nullopt, 900, protocol_udp, ConnState::Open},
        {v4(10, 0, 0, 2, 50000), v4(93, 184, 216, 34, 443), 300, protocol_tcp, ConnState::Closing},
    };
    ExpertTable t = build_ports_pane(s, &table, nullptr, "Listening", "");
    EXPECT_EQ(t.lead, "");
    ASSERT_EQ(t.rows.size(), 4u);
    // Lines are ordered by port; pid 4, which is not in the sample, is shown as "System".
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"80", "TCP", "::", "System", "4"}));
    EXPECT_EQ(t.rows[1].cells, (std::vector<std::string>{"80", "TCP", "0.0.0.0", "Web server", "300"}));
    EXPECT_EQ(t.rows[2].cells[0], "443");
    // A UDP socket in Open state is listed with the listeners, and pid 900, unknown here, gets an
    // empty name.
    EXPECT_EQ(t.rows[3].cells, (std::vector<std::string>{"5353", "UDP", "0.0.0.0", "", "900"}));
    EXPECT_EQ(t.summary, "4 lines.");

    // The filter "93.184" matches the remote address of the only connection in Closing state,
    // which the Listening tab left out.
    t = build_ports_pane(s, &table, nullptr, "Connections", "93.184");
    EXPECT_EQ(t.sub_tab, 1u);
    EXPECT_EQ(t.lead, "Names are never looked up here.");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].cells,
              (std::vector<std::string>{"TCP", "10.0.0.2:50000", "93.184.216.34:443", "Closing", "Web server", "300"}));
    EXPECT_EQ(t.summary, "1 line.");

    t = build_ports_pane(s, &table, nullptr, "Listening", "93.184");
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.summary, "0 lines.");
    EXPECT_EQ(t.empty_text, "Nothing matches.");

    t = build_ports_pane(s, nullptr, nullptr, "Connections", "", OwnSystem::Windows);
    EXPECT_EQ(t.empty_text, "Reading Windows' connection table.");
    EXPECT_EQ(build_ports_pane(s, nullptr, nullptr, "Connections", "", OwnSystem::Linux).empty_text,
              "Reading the connection table.");
    // While the table is unread, the pane has no columns and no lead.
    EXPECT_TRUE(t.columns.empty());
    EXPECT_EQ(t.lead, "");
}

TEST(PortsPane, DiskTimesAndVerdicts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Below 1 ms there is one decimal, above it whole milliseconds; zero, NaN, negative and
    // infinite times all read "0 ms".
    for (const Case& c : {Case{0.0004, "0.4 ms"}, Case{0.012, "12 ms"}, Case{0, "0 ms"}, Case{std::nan(""), "0 ms"},
                          Case{-1, "0 ms"}, Case{INFINITY, "0 ms"}})
        EXPECT_EQ(milliseconds_text(c.seconds), c.text) << c.seconds;

    struct Verdict {
        double read, write, queue;
        const char* text;
    };
    // A NaN read time is ignored and a 0.1 s write still counts as slow. A queue of 5 is flagged
    // and 3.9 is not. 30 ms counts as a little slow, and 24 ms earns no verdict.
    const Verdict verdicts[] = {
        {0.2, 0, 9, "Slow to answer: over 100 ms a request."},
        {std::nan(""), 0.1, 0, "Slow to answer: over 100 ms a request."},
        {0.03, 0, 5, "Requests are queueing."},
        {0.03, 0, 3, "A little slow to answer."},
        {0.001, 0.024, 3.9, ""},
    };
    for (const Verdict& v : verdicts) EXPECT_EQ(disk_verdict(DiskFigures{"0 C:", 1, 1, v.read, v.write, v.queue, 0}), v.text);

    const std::vector<DiskFigures> disks = {{"0 C:", 12.4, 3, 0.0004, 0.2, 1, 0.5f}};
    const Snapshot s;
    // The Disks tab ignores the filter text: the row stays and filtered is false.
    ExpertTable t = build_ports_pane(s, nullptr, &disks, "Disks", "nothing matches this");
    EXPECT_FALSE(t.filtered);
    ASSERT_EQ(t.rows.size(), 1u);
    // 12.4 reads as "12", the 0.2 s write as "200 ms", and busy 0.5 as "50%".
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"0 C:", "12", "3", "0.4 ms", "200 ms", "1", "50%",
                                                         "Slow to answer: over 100 ms a request."}));
    EXPECT_EQ(t.rows[0].tone, 2);
    t = build_ports_pane(s, nullptr, nullptr, "Disks", "");
    EXPECT_EQ(t.empty_text, "Reading the disk counters.");
    EXPECT_EQ(t.columns.size(), 8u);
    const std::vector<DiskFigures> none;
    // An empty but read disk list gets a system-specific "no disks" text, unlike the null list
    // above.
    EXPECT_EQ(build_ports_pane(s, nullptr, &none, "Disks", "", OwnSystem::Windows).empty_text, "Windows reports no disks.");
    EXPECT_EQ(build_ports_pane(s, nullptr, &none, "Disks", "", OwnSystem::Linux).empty_text,
              "The system reports no disk counters.");
}

}  // namespace
