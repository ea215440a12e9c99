#pragma once
// The expert view's ports, connections and disks pane. Addresses are shown as numbers: no name
// is ever looked up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/socket_address.h"
#include "expert/counters.h"
#include "expert/expert_table.h"
#include "processes/snapshot.h"
#include "sys/connections.h"
#include "sys/env.h"

// "192.168.1.4:443", "[2001:db8::1]:443".
std::string address_port_text(const SocketAddress& address);

// A seconds figure as milliseconds: "0 ms", "0.4 ms", "12 ms".
std::string milliseconds_text(double seconds);

// What a disk's answer times and queue say, or the empty text.
std::string disk_verdict(const DiskFigures& disk);

// `system` is who gives the connection table and the disk counters.
ExpertTable build_ports_pane(const Snapshot& snapshot, const ConnectionTable* connections,
                             const std::vector<DiskFigures>* disks, std::string_view sub_tab,
                             std::string_view filter_text, OwnSystem system = own_system());
