#pragma once
// Bytes received and sent so far over the PC's physical network interfaces that are up.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sys/net.h"

// The interfaces that passed the tests at the last full read of the table, kept by the caller
// between calls (the collector's `net_interfaces`). Empty at first.
struct NetInterfaceState {
    std::vector<uint32_t> indices;
    double listed_at = 0;  // monotonic seconds of that read
};

struct NetworkTotals {
    uint64_t received = 0;
    uint64_t sent = 0;
};

// Whether an interface counts: a hardware interface that is not a filter, not the software
// loopback, and up.
bool interface_counts(const InterfaceReading& reading);

// Where the readings come from.
struct InterfaceSource {
    std::function<std::optional<std::vector<InterfaceReading>>()> table;
    std::function<std::optional<InterfaceReading>(uint32_t index)> entry;
};

// The totals, each summed with saturation. The remembered interfaces are read one by one
// while the list is under 60 seconds old; the whole table is read (and remembered) when the
// list is empty or older, or when a remembered interface cannot be read or no longer counts.
// None when the table cannot be read.
std::optional<NetworkTotals> network_totals(NetInterfaceState& state, double now, const InterfaceSource& source);

// The same from Windows' interface table, at the monotonic time now.
std::optional<NetworkTotals> read_network_totals(NetInterfaceState& state);
