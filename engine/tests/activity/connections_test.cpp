/*
 * Tests how connection rows are filtered by owner pid, counted, grouped into peers and worded, how
 * an address is classed by reach, and how an endpoint is worded with its port. The helpers below
 * build rows, so each case only states what differs: owner pid, state and remote.
 * summarize_connections takes the row table and a pid list, and connection_summary_text words its
 * result, so the text checks follow from the counts built just before them.
 */
#include "activity/connections.h"

#include <gtest/gtest.h>

namespace {

SocketAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) { return {IpAddress::v4(a, b, c, d), port}; }

// The local side is the same in every TCP row, so only the remote endpoint tells peers apart.
ConnectionRow tcp(uint32_t pid, ConnState state, std::optional<SocketAddress> remote) {
    return {v4(10, 0, 0, 2, 50000), remote, pid, protocol_tcp, state};
}

// UDP rows have no remote endpoint; the summary counts them apart from active and listening TCP
// rows.
ConnectionRow udp(uint32_t pid) { return {v4(0, 0, 0, 0, 5353), std::nullopt, pid, protocol_udp, ConnState::Open}; }

}  // namespace

TEST(SummarizeConnections, CountsAndPeers) {
    const ConnectionTable rows = {
        tcp(1, ConnState::Open, v4(142, 250, 1, 1, 443)),  tcp(1, ConnState::Open, v4(142, 250, 1, 1, 80)),
        tcp(2, ConnState::Connecting, v4(142, 250, 1, 1, 443)), tcp(1, ConnState::Closing, v4(1, 1, 1, 1, 443)),
        tcp(9, ConnState::Open, v4(8, 8, 8, 8, 53)),         tcp(1, ConnState::Listening, std::nullopt),
        udp(2),
    };
    const uint32_t pids[] = {1, 2};
    // Pid 9's row is left out. Of the rest, two Open rows and one Connecting row make active 3,
    // while the Closing row counts nowhere. The Listening row gives listening 1 and the UDP row
    // gives udp 1. The port 443 peer is seen by pid 1 and pid 2, so its count is 2 and it comes
    // first.
    const ConnectionSummary s = summarize_connections(rows, pids);
    EXPECT_EQ(s.active, 3u);
    EXPECT_EQ(s.listening, 1u);
    EXPECT_EQ(s.udp, 1u);
    ASSERT_EQ(s.peers.size(), 2u);
    EXPECT_EQ(s.peers[0], (PeerCount{v4(142, 250, 1, 1, 443), 2, AddressReach::Internet}));
    EXPECT_EQ(s.peers[1].addr.port, 80);
    // Both peers share one IP and differ only in port, so the text says "one place" although there
    // are two peers.
    EXPECT_EQ(connection_summary_text(s), "3 connections to one place, waits for connections on 1 port");

    // An empty pid list selects no rows and yields a default-constructed summary.
    EXPECT_EQ(summarize_connections(rows, {}), ConnectionSummary{});
    // This counts across every pid, with no filter. Pid 1 gets 2 from its two Open rows, since its
    // Closing and Listening rows are not counted. Pid 2 gets 1 from Connecting, since its UDP row
    // is not counted. Only pids with some count appear, hence size 3.
    const auto counts = pids_with_connections(rows);
    EXPECT_EQ(counts.at(1), 2u);
    EXPECT_EQ(counts.at(2), 1u);
    EXPECT_EQ(counts.at(9), 1u);
    EXPECT_EQ(counts.size(), 3u);
}

TEST(SummarizeConnections, PeersInAddressOrderAndText) {
    const IpAddress six{true, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    const ConnectionTable rows = {tcp(1, ConnState::Open, SocketAddress{six, 443}),
                                  tcp(1, ConnState::Open, v4(20, 0, 0, 1, 443)), tcp(1, ConnState::Open, v4(3, 0, 0, 1, 443))};
    const uint32_t pids[] = {1};
    // Peers sort by address value. The 3.x address comes before 20.x even though "20" sorts first
    // as text, and the v6 peer comes after both v4 peers.
    const ConnectionSummary s = summarize_connections(rows, pids);
    ASSERT_EQ(s.peers.size(), 3u);
    EXPECT_EQ(s.peers[0].addr, v4(3, 0, 0, 1, 443));
    EXPECT_EQ(s.peers[1].addr, v4(20, 0, 0, 1, 443));
    EXPECT_TRUE(s.peers[2].addr.ip.v6);
    EXPECT_EQ(connection_summary_text(s), "3 connections to 3 places");
}

TEST(ConnectionSummaryText, Cases) {
    // Fields are peers, active, listening and udp, in that order. With only UDP rows the text is
    // "None open". When every field is zero it is "None". With listening alone the text starts
    // with a capital, unlike the lowercase clause that follows active counts.
    const std::pair<ConnectionSummary, std::string_view> cases[] = {
        {{{}, 0, 2, 0}, "Waits for connections on 2 ports"},
        {{{}, 0, 0, 3}, "None open"},
        {{{}, 0, 0, 0}, "None"},
        {{{{v4(1, 1, 1, 1, 443), 1, AddressReach::Internet}}, 1, 0, 0}, "1 connection to one place"},
        {{{{v4(1, 1, 1, 1, 443), 1, AddressReach::Internet}, {v4(2, 2, 2, 2, 443), 1, AddressReach::Internet}}, 2, 0, 0},
         "2 connections to 2 places"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(connection_summary_text(s), text);
}

TEST(AddressReach, Table) {
    // Most neighbouring pairs sit on either side of a range edge, for example 100.63/100.64 and
    // 172.31/172.32. IPv4-mapped v6 forms are classed like their v4 address, and both unspecified
    // forms count as ThisPc.
    const std::pair<std::string_view, AddressReach> cases[] = {
        {"100.63.0.1", AddressReach::Internet},     {"100.64.0.1", AddressReach::LocalNetwork},
        {"172.32.0.1", AddressReach::Internet},     {"172.31.255.1", AddressReach::LocalNetwork},
        {"::ffff:192.168.1.5", AddressReach::LocalNetwork}, {"0.0.0.0", AddressReach::ThisPc},
        {"127.8.8.8", AddressReach::ThisPc},        {"fe80::1", AddressReach::LocalNetwork},
        {"febf::1", AddressReach::LocalNetwork},    {"fec0::1", AddressReach::Internet},
        {"2001:db8::1", AddressReach::Internet},    {"::", AddressReach::ThisPc},
        {"::1", AddressReach::ThisPc},              {"::2", AddressReach::Internet},
        {"ff02::fb", AddressReach::LocalNetwork},   {"fd00::1", AddressReach::LocalNetwork},
        {"224.0.0.251", AddressReach::LocalNetwork}, {"239.255.255.250", AddressReach::LocalNetwork},
        {"240.0.0.1", AddressReach::Internet},      {"255.255.255.255", AddressReach::LocalNetwork},
        {"169.254.1.1", AddressReach::LocalNetwork}, {"8.8.8.8", AddressReach::Internet},
        {"::ffff:127.0.0.1", AddressReach::ThisPc},
    };
    // Each text is dereferenced after parsing, so every entry must be a valid address. The text is
    // streamed into the failure message to name the failing case.
    for (const auto& [text, reach] : cases) EXPECT_EQ(address_reach(*parse_ip_text(text)), reach) << text;
}

TEST(EndpointText, Cases) {
    // A mapped v6 address is printed in v4 form. Known ports get a name, and any other port, 0
    // included, is written as "port N".
    const std::pair<SocketAddress, std::string_view> cases[] = {
        {{*parse_ip_text("::ffff:93.184.216.34"), 443}, "93.184.216.34, secure web"},
        {v4(10, 0, 0, 2, 5228), "10.0.0.2, port 5228"},
        {{*parse_ip_text("2001:db8::1"), 3389}, "2001:db8::1, Remote Desktop"},
        {v4(1, 1, 1, 1, 5355), "1.1.1.1, local names"},
        {v4(1, 1, 1, 1, 0), "1.1.1.1, port 0"},
    };
    for (const auto& [addr, text] : cases) EXPECT_EQ(endpoint_text(addr), text);
}
