#include "sys/connections.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

struct TableWriter {
    std::vector<std::byte> bytes = std::vector<std::byte>(4);
    void count(uint32_t n) { std::memcpy(bytes.data(), &n, 4); }
    void u32(uint32_t v) { raw(&v, 4); }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const std::byte*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void ip6(std::initializer_list<uint8_t> octets) {
        std::array<uint8_t, 16> a{};
        std::copy(octets.begin(), octets.end(), a.begin());
        raw(a.data(), 16);
    }
};

// A port as Windows stores it: network order in the low 16 bits, junk above.
uint32_t port_field(uint16_t port) { return 0xAB000000u | uint32_t(port >> 8) | uint32_t(port & 0xff) << 8; }

SocketAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) { return {IpAddress::v4(a, b, c, d), port}; }

}  // namespace

TEST(ParseMibTable, TcpRows) {
    TableWriter t;
    t.count(3);
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t local[4] = {10, 0, 0, 2};
    const uint8_t remote[4] = {142, 250, 1, 1};
    // LISTEN on 0.0.0.0:135; ESTABLISHED; TIME_WAIT.
    t.u32(2), t.raw(zero, 4), t.u32(port_field(135)), t.raw(zero, 4), t.u32(0), t.u32(900);
    t.u32(5), t.raw(local, 4), t.u32(port_field(50000)), t.raw(remote, 4), t.u32(port_field(443)), t.u32(901);
    t.u32(11), t.raw(local, 4), t.u32(port_field(50001)), t.raw(remote, 4), t.u32(port_field(80)), t.u32(902);
    const auto rows = parse_mib_table(t.bytes, MibTable::Tcp4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ConnectionRow{v4(0, 0, 0, 0, 135), std::nullopt, 900, protocol_tcp, ConnState::Listening}));
    EXPECT_EQ(rows[1], (ConnectionRow{v4(10, 0, 0, 2, 50000), v4(142, 250, 1, 1, 443), 901, protocol_tcp, ConnState::Open}));
    EXPECT_EQ(rows[2].state, ConnState::Closing);
    EXPECT_EQ(rows[2].remote, v4(142, 250, 1, 1, 80));

    // A count word larger than the buffer holds: only the rows that fit.
    t.count(1000);
    EXPECT_EQ(parse_mib_table(t.bytes, MibTable::Tcp4).size(), 3u);
    EXPECT_TRUE(parse_mib_table(std::span(t.bytes).first(3), MibTable::Tcp4).empty());
}

TEST(ParseMibTable, Ipv6AndUdpRows) {
    TableWriter tcp6;
    tcp6.count(1);
    tcp6.ip6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), tcp6.u32(5), tcp6.u32(port_field(5000));
    tcp6.ip6({0x20, 0x01, 0x0d, 0xb8}), tcp6.u32(7), tcp6.u32(port_field(443)), tcp6.u32(3), tcp6.u32(77);
    const auto rows = parse_mib_table(tcp6.bytes, MibTable::Tcp6);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].local.ip.v6);
    EXPECT_EQ(rows[0].local.scope_id, 0u);  // Windows' scope id is not kept
    EXPECT_EQ(rows[0].local.port, 5000);
    EXPECT_EQ(rows[0].remote->port, 443);
    EXPECT_EQ(rows[0].state, ConnState::Connecting);
    EXPECT_EQ(rows[0].pid, 77u);

    TableWriter udp;
    udp.count(1);
    const uint8_t any[4] = {0, 0, 0, 0};
    udp.raw(any, 4), udp.u32(port_field(5353)), udp.u32(88);
    EXPECT_EQ(parse_mib_table(udp.bytes, MibTable::Udp4),
              (std::vector<ConnectionRow>{{v4(0, 0, 0, 0, 5353), std::nullopt, 88, protocol_udp, ConnState::Open}}));

    TableWriter udp6;
    udp6.count(1);
    udp6.ip6({}), udp6.u32(3), udp6.u32(port_field(53)), udp6.u32(99);
    const auto u6 = parse_mib_table(udp6.bytes, MibTable::Udp6);
    ASSERT_EQ(u6.size(), 1u);
    EXPECT_EQ(u6[0].local.port, 53);
    EXPECT_EQ(u6[0].pid, 99u);
    EXPECT_EQ(u6[0].state, ConnState::Open);
}

TEST(ConnState, FromWindowsAndLinux) {
    const std::pair<uint32_t, ConnState> mib[] = {{1, ConnState::Closing},  {2, ConnState::Listening}, {3, ConnState::Connecting},
                                                  {4, ConnState::Connecting}, {5, ConnState::Open},    {8, ConnState::Closing},
                                                  {11, ConnState::Closing}, {12, ConnState::Closing},  {99, ConnState::Closing}};
    for (const auto& [v, s] : mib) EXPECT_EQ(conn_state_from_mib(v), s) << v;
    const std::pair<uint32_t, ConnState> linux_states[] = {{0x01, ConnState::Open},       {0x02, ConnState::Connecting},
                                                           {0x03, ConnState::Connecting}, {0x06, ConnState::Closing},
                                                           {0x0A, ConnState::Listening},  {0x0C, ConnState::Connecting},
                                                           {0x0B, ConnState::Closing}};
    for (const auto& [v, s] : linux_states) EXPECT_EQ(conn_state_from_linux(v), s) << v;
    EXPECT_EQ(grown_table_size(1), 4104u);
    EXPECT_EQ(grown_table_size(8), 4104u);
    EXPECT_EQ(grown_table_size(9), 4112u);
}

TEST(ParseProcNet, Rows) {
    // Address words as the machine prints them; the fixture is written for its byte order.
    uint32_t word = 0;
    const uint8_t octets[4] = {127, 0, 0, 1};
    std::memcpy(&word, octets, 4);
    const std::string tcp = fmt::format(
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: {:08X}:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1234 1 0\n"
        "   1: {:08X}:C350 {:08X}:01BB 01 00000000:00000000 00:00000000 00000000  1000        0 5678 1 0\n"
        "   2: garbage\n",
        word, word, word);
    const auto rows = parse_proc_net(tcp, MibTable::Tcp4, {{1234, 42}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (ConnectionRow{v4(127, 0, 0, 1, 631), std::nullopt, 42, protocol_tcp, ConnState::Listening}));
    EXPECT_EQ(rows[1], (ConnectionRow{v4(127, 0, 0, 1, 50000), v4(127, 0, 0, 1, 443), 0, protocol_tcp, ConnState::Open}));

    const std::string udp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
        "  0: 00000000000000000000000000000000:14E9 00000000000000000000000000000000:0000 07 00000000:00000000 "
        "00:00000000 00000000   100        0 999 2 0000000000000000 0\n";
    const auto u = parse_proc_net(udp6, MibTable::Udp6, {{999, 7}});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_TRUE(u[0].local.ip.v6);
    EXPECT_EQ(u[0].local.port, 5353);
    EXPECT_FALSE(u[0].remote);
    EXPECT_EQ(u[0].state, ConnState::Open);
    EXPECT_EQ(u[0].protocol, protocol_udp);
    EXPECT_EQ(u[0].pid, 7u);
}

namespace {

// A TCP socket listening on 127.0.0.1 at a port the system picks.
class Listener {
public:
    Listener() {
#ifdef _WIN32
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
#endif
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(socket_, 1) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
#ifdef _WIN32
        closesocket(socket_);
#else
        close(socket_);
#endif
    }
    uint16_t port() const { return port_; }

private:
#ifdef _WIN32
    SOCKET socket_;
#else
    int socket_;
#endif
    uint16_t port_ = 0;
};

}  // namespace

TEST(ListConnections, FindsOwnListeningPort) {
    const Listener listener;
    ASSERT_NE(listener.port(), 0);
    const auto table = list_connections();
    ASSERT_TRUE(table);
    const auto own = std::find_if(table->begin(), table->end(), [&](const ConnectionRow& r) {
        return r.protocol == protocol_tcp && r.state == ConnState::Listening && r.local == v4(127, 0, 0, 1, listener.port());
    });
    ASSERT_NE(own, table->end());
    EXPECT_FALSE(own->remote);
#ifndef _WIN32
    EXPECT_EQ(own->pid, static_cast<uint32_t>(getpid()));  // Wine gives every owner as 0
#endif
}
