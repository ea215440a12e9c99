#pragma once
// Windows' tables of TCP connections and UDP endpoints with their owning processes
// (GetExtendedTcpTable / GetExtendedUdpTable); on Linux /proc/net/tcp, tcp6, udp and udp6 with
// owners from the socket links under /proc/<pid>/fd.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/socket_address.h"

enum class ConnState : uint8_t {
    Listening = 0,
    Connecting = 1,
    Open = 2,  // also every UDP row
    Closing = 3,
};

constexpr uint8_t protocol_tcp = 0;
constexpr uint8_t protocol_udp = 1;

// One socket as Windows reports it.
struct ConnectionRow {
    SocketAddress local;
    std::optional<SocketAddress> remote;  // none for a listening TCP socket and every UDP row
    uint32_t pid = 0;
    uint8_t protocol = protocol_tcp;
    ConnState state = ConnState::Open;
    bool operator==(const ConnectionRow&) const = default;
};

// IPv4 TCP rows, IPv6 TCP rows, IPv4 UDP rows, IPv6 UDP rows, each in Windows' order.
using ConnectionTable = std::vector<ConnectionRow>;

// None when the IPv4 TCP table cannot be read; callers treat that as an empty table.
std::optional<ConnectionTable> list_connections();

// ---- Plain readers of the tables (both trees) ----

enum class MibTable : uint8_t { Tcp4, Tcp6, Udp4, Udp6 };

// Bytes of one row: MIB_TCPROW_OWNER_PID, MIB_TCP6ROW_OWNER_PID, MIB_UDPROW_OWNER_PID,
// MIB_UDP6ROW_OWNER_PID.
size_t mib_row_size(MibTable table);

// A MIB_TCP_STATE value as a ConnState; unknown values are Closing.
ConnState conn_state_from_mib(uint32_t state);

// The rows of a table: its count word, then as many rows as the count says and the buffer holds.
std::vector<ConnectionRow> parse_mib_table(std::span<const std::byte> table, MibTable kind);

// The buffer size to ask again with after ERROR_INSUFFICIENT_BUFFER: needed + 4,096, rounded up
// to a multiple of 8.
size_t grown_table_size(size_t needed);

// A Linux TCP state (the "st" column) as a ConnState.
ConnState conn_state_from_linux(uint32_t state);

// The rows of /proc/net/tcp, tcp6, udp or udp6 (header line first); each address word is a
// 32-bit value in the machine's byte order. Owners come from the socket inodes; unknown ones
// are 0.
std::vector<ConnectionRow> parse_proc_net(std::string_view text, MibTable kind,
                                          const std::unordered_map<uint64_t, uint32_t>& owners);
