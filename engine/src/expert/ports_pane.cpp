/*
 * Builds the expert view's three-part pane: listening sockets, other connections and disk
 * counters. build_ports_pane turns the sub-tab name into an index and fills the same table through
 * connections_table or disks_table. The helpers format addresses, times in milliseconds and a
 * one-line verdict for each disk, and look up the program behind each pid in the snapshot.
 */
#include "expert/ports_pane.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "processes/search.h"

// IPv6 addresses are put in brackets, so the port's colon is not read as part of the address.
std::string address_port_text(const SocketAddress& a) {
    if (a.ip.v6) return fmt::format("[{}]:{}", ip_text(a.ip), a.port);
    return fmt::format("{}:{}", ip_text(a.ip), a.port);
}

// NaN, infinity, zero and negative inputs all give "0 ms". Example: 0.0042 s gives "4.2 ms", and
// 0.0347 s gives "35 ms".
std::string milliseconds_text(double seconds) {
    const double ms = seconds * 1000;
    if (!std::isfinite(ms) || !(ms > 0)) return "0 ms";
    if (ms < 10) return fmt::format("{:.1f} ms", ms);
    return fmt::format("{:.0f} ms", ms);
}

// When one time is NaN, the other is used. When both are NaN, every time comparison is false and
// only the queue test can fire. The queue test comes before the 25 ms tier. Example: read 0.03 s,
// write 0.01 s and queue 5 gives "Requests are queueing."
std::string disk_verdict(const DiskFigures& disk) {
    double slower = std::isnan(disk.read_time) ? disk.write_time
                    : std::isnan(disk.write_time) ? disk.read_time
                                                  : std::max(disk.read_time, disk.write_time);
    if (slower >= 0.1) return "Slow to answer: over 100 ms a request.";
    if (disk.queue >= 4) return "Requests are queueing.";
    if (slower >= 0.025) return "A little slow to answer.";
    return {};
}

namespace {

// Indexed with the state masked to its low two bits, so any state value lands on one of the four
// names.
constexpr std::string_view state_names[] = {"Listening", "Connecting", "Open", "Closing"};

// A linear scan of every group, run once for each connection. A pid found in no group gives an
// empty name, except pid 4, which reads "System".
std::string program_name(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps)
        for (const ProcessInfo& p : line.members)
            if (p.pid == pid) return p.name;
    return pid == 4 ? "System" : "";
}

// A socket counts as listening when its state says so or when it has no remote end. The filter
// runs on the four text fields before sorting. Rows are then ordered by local port, then by pid.
// Columns are set only after the null check, so a table that is still loading has no columns.
void connections_table(const Snapshot& snapshot, const ConnectionTable* connections, bool listening,
                       std::string_view filter_text, OwnSystem system, ExpertTable& table) {
    table.filtered = true;
    if (!connections) {
        table.empty_text = system == OwnSystem::Linux ? "Reading the connection table." : "Reading Windows' connection table.";
        return;
    }
    if (!listening) table.lead = "Names are never looked up here.";
    struct Kept {
        const ConnectionRow* entry;
        std::string local, program, pid, remote;
    };
    std::vector<Kept> kept;
    for (const ConnectionRow& e : *connections) {
        const bool is_listening = e.state == ConnState::Listening || !e.remote;
        if (is_listening != listening) continue;
        Kept k{&e, address_port_text(e.local), program_name(snapshot, e.pid), std::to_string(e.pid),
               e.remote ? address_port_text(*e.remote) : ""};
        if (!text_matches_query(filter_text, {k.local, k.program, k.pid, k.remote})) continue;
        kept.push_back(std::move(k));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.entry->local.port != b.entry->local.port) return a.entry->local.port < b.entry->local.port;
        return a.entry->pid < b.entry->pid;
    });
    if (listening)
        set_columns(table, {"Port", "Protocol", "Address", "Program", "PID"}, {2, 2, 5, 5, 2});
    else
        set_columns(table, {"Protocol", "Here", "There", "State", "Program", "PID"}, {7, 18, 22, 11, 16, 7});
    for (Kept& k : kept) {
        const ConnectionRow& e = *k.entry;
        // Any protocol other than UDP is shown as TCP.
        const std::string protocol = e.protocol == protocol_udp ? "UDP" : "TCP";
        ExpertTableRow row;
        if (listening)
            row.cells = {std::to_string(e.local.port), protocol, ip_text(e.local.ip), k.program, k.pid};
        else
            row.cells = {protocol, k.local, k.remote,
                         std::string(state_names[static_cast<uint8_t>(e.state) & 3]), k.program, k.pid};
        table.rows.push_back(std::move(row));
    }
    // Counts only the rows left after filtering.
    table.summary = table.rows.size() == 1 ? "1 line." : fmt::format("{} lines.", table.rows.size());
    table.empty_text = "Nothing matches.";
}

// Unlike the connection tables, the columns are set before the null check. A disk whose verdict is
// not empty gets tone 2. The Waiting cell shows the queue rounded to a whole number.
void disks_table(const std::vector<DiskFigures>* disks, OwnSystem system, ExpertTable& table) {
    set_columns(table, {"Disk", "Reads a second", "Writes a second", "Read time", "Write time", "Waiting", "Busy", ""},
                {12, 9, 9, 8, 8, 7, 6, 20});
    if (!disks) {
        table.empty_text = "Reading the disk counters.";
        return;
    }
    table.empty_text = system == OwnSystem::Linux ? "The system reports no disk counters." : "Windows reports no disks.";
    for (const DiskFigures& d : *disks) {
        std::string verdict = disk_verdict(d);
        const int32_t tone = verdict.empty() ? 0 : 2;
        table.rows.push_back({{d.name, fmt::format("{:.0f}", d.reads), fmt::format("{:.0f}", d.writes),
                               milliseconds_text(d.read_time), milliseconds_text(d.write_time),
                               fmt::format("{:.0f}", d.queue), share_percent_text(d.busy), std::move(verdict)},
                              "",
                              tone});
    }
}

}  // namespace

// Any sub-tab name other than "Disks" or "Connections" selects Listening. The filter text reaches
// only the connection tables; the disk table ignores it.
ExpertTable build_ports_pane(const Snapshot& snapshot, const ConnectionTable* connections,
                             const std::vector<DiskFigures>* disks, std::string_view sub_tab,
                             std::string_view filter_text, OwnSystem system) {
    ExpertTable table;
    table.title = "Ports, connections and disks";
    table.sub_tabs = {"Listening", "Connections", "Disks"};
    table.sub_tab = sub_tab == "Disks" ? 2 : sub_tab == "Connections" ? 1 : 0;
    if (table.sub_tab == 2)
        disks_table(disks, system, table);
    else
        connections_table(snapshot, connections, table.sub_tab == 0, filter_text, system, table);
    return table;
}
