#pragma once
// The expert view's ports, connections and disks pane. Addresses are shown as numbers: no name
// is ever looked up.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expert/counters.h"
#include "expert/expert_table.h"
#include "processes/snapshot.h"

// ---- The connection table's entries, until the connection reader lands with its own ----

struct PaneSocketAddress {
    std::array<uint8_t, 16> bytes{};  // IPv4 in the first 4
    bool v6 = false;
    uint16_t port = 0;
};

enum class Protocol : uint8_t { Tcp = 0, Udp = 1 };

struct ConnectionEntry {
    PaneSocketAddress local;
    std::optional<PaneSocketAddress> remote;
    uint32_t pid = 0;
    Protocol protocol = Protocol::Tcp;
    uint8_t state = 0;  // 0 Listening, 1 Connecting, 2 Open, 3 Closing
};


// "192.168.1.4", or IPv6 in its shortened form ("2001:db8::1").
std::string address_text(const PaneSocketAddress& address);

// "192.168.1.4:443", "[2001:db8::1]:443".
std::string address_port_text(const PaneSocketAddress& address);

// A seconds figure as milliseconds: "0 ms", "0.4 ms", "12 ms".
std::string milliseconds_text(double seconds);

// What a disk's answer times and queue say, or the empty text.
std::string disk_verdict(const DiskFigures& disk);

ExpertTable build_ports_pane(const Snapshot& snapshot, const std::vector<ConnectionEntry>* connections,
                             const std::vector<DiskFigures>* disks, std::string_view sub_tab,
                             std::string_view filter_text);
