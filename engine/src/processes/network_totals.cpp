/*
 * Sums the bytes received and sent over the interfaces that count, reading the whole interface
 * table only when needed. The caller's NetInterfaceState remembers which indices counted and when,
 * so calls within a minute read just those entries. Any failure there falls back to a full read,
 * which refreshes the list.
 */
#include "processes/network_totals.h"

#include "base/numbers.h"
#include "sys/clock.h"

namespace {

// The number of seconds a remembered list is trusted.
constexpr double list_lifetime = 60.0;

void add(NetworkTotals& totals, const InterfaceReading& r) {
    totals.received = saturating_add(totals.received, r.in_octets);
    totals.sent = saturating_add(totals.sent, r.out_octets);
}

// The remembered interfaces' totals, or none when one of them cannot be read or no longer counts.
std::optional<NetworkTotals> remembered_totals(const NetInterfaceState& state, const InterfaceSource& source) {
    NetworkTotals totals;
    for (uint32_t index : state.indices) {
        const auto r = source.entry(index);
        // One missing interface, or one that no longer counts, discards the partial sum and sends
        // the caller to a full table read.
        if (!r || !interface_counts(*r)) return std::nullopt;
        add(totals, *r);
    }
    return totals;
}

}  // namespace

bool interface_counts(const InterfaceReading& r) {
    // The low two status bits must equal exactly 0x1.
    return (r.status_flags & 0x3) == 0x1 && r.type != if_type_software_loopback && r.oper_status == if_oper_status_up;
}

std::optional<NetworkTotals> network_totals(NetInterfaceState& state, double now, const InterfaceSource& source) {
    const double age = now - state.listed_at;
    // A negative age, meaning a clock time earlier than the listing, forces a full read.
    if (!state.indices.empty() && age >= 0 && age < list_lifetime) {
        if (auto totals = remembered_totals(state, source)) return totals;
    }

    const auto table = source.table();
    // When the table cannot be read, the state is left exactly as it was.
    if (!table) return std::nullopt;
    NetworkTotals totals;
    // If no interface counts, the list stays empty and the next call reads the whole table again.
    state.indices.clear();
    for (const InterfaceReading& r : *table) {
        if (!interface_counts(r)) continue;
        add(totals, r);
        state.indices.push_back(r.index);
    }
    state.listed_at = now;
    return totals;
}

std::optional<NetworkTotals> read_network_totals(NetInterfaceState& state) {
    // Built once, on the first call, and reused by every later call.
    static const InterfaceSource windows{read_interface_table, read_interface};
    return network_totals(state, monotonic_seconds(), windows);
}
