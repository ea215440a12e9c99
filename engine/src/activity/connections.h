#pragma once
// What a program's connections amount to, in words a non-expert reads.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/socket_address.h"
#include "sys/connections.h"

enum class AddressReach : uint8_t {
    ThisPc = 0,
    LocalNetwork = 1,
    Internet = 2,
};

struct PeerCount {
    SocketAddress addr;
    uint64_t count = 0;
    AddressReach reach = AddressReach::Internet;
    bool operator==(const PeerCount&) const = default;
};

struct ConnectionSummary {
    std::vector<PeerCount> peers;  // most rows first, then by address
    uint64_t active = 0;           // TCP rows connecting or open
    uint64_t listening = 0;        // TCP rows listening
    uint64_t udp = 0;              // UDP rows
    bool operator==(const ConnectionSummary&) const = default;
};

// Per pid, its TCP rows that are connecting or open.
std::unordered_map<uint32_t, uint64_t> pids_with_connections(const ConnectionTable& rows);

ConnectionSummary summarize_connections(const ConnectionTable& rows, std::span<const uint32_t> pids);
AddressReach address_reach(const IpAddress& ip);
// "3 connections to 2 places, waits for connections on 1 port", "None open", "None".
std::string connection_summary_text(const ConnectionSummary& summary);
// "93.184.216.34, secure web" or "10.0.0.2, port 5228".
std::string endpoint_text(const SocketAddress& addr);
