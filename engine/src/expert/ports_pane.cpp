#include "expert/ports_pane.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "processes/search.h"

std::string address_text(const PaneSocketAddress& a) {
    const auto& b = a.bytes;
    if (!a.v6) return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
    std::array<uint16_t, 8> groups{};
    for (size_t i = 0; i < 8; ++i) groups[i] = static_cast<uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
    // An IPv4-mapped address keeps its dotted tail.
    if (std::all_of(groups.begin(), groups.begin() + 5, [](uint16_t g) { return g == 0; }) && groups[5] == 0xFFFF)
        return fmt::format("::ffff:{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
    // The longest run of two or more zero groups (the first of equal runs) becomes "::".
    size_t best_start = 8, best_length = 0;
    for (size_t i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    if (best_length < 2) best_start = 8;
    std::string text;
    for (size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            text += "::";
            i += best_length - 1;
            continue;
        }
        if (!text.empty() && !text.ends_with(':')) text += ':';
        text += fmt::format("{:x}", groups[i]);
    }
    return text;
}

std::string address_port_text(const PaneSocketAddress& a) {
    if (a.v6) return fmt::format("[{}]:{}", address_text(a), a.port);
    return fmt::format("{}:{}", address_text(a), a.port);
}

std::string milliseconds_text(double seconds) {
    const double ms = seconds * 1000;
    if (!std::isfinite(ms) || !(ms > 0)) return "0 ms";
    if (ms < 10) return fmt::format("{:.1f} ms", ms);
    return fmt::format("{:.0f} ms", ms);
}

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

constexpr std::string_view state_names[] = {"Listening", "Connecting", "Open", "Closing"};

std::string program_name(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps)
        for (const ProcessInfo& p : line.members)
            if (p.pid == pid) return p.name;
    return pid == 4 ? "System" : "";
}

void connections_table(const Snapshot& snapshot, const std::vector<ConnectionEntry>* connections, bool listening,
                       std::string_view filter_text, ExpertTable& table) {
    table.filtered = true;
    if (!connections) {
        table.empty_text = "Reading Windows' connection table.";
        return;
    }
    if (!listening) table.lead = "Names are never looked up here.";
    struct Kept {
        const ConnectionEntry* entry;
        std::string local, program, pid, remote;
    };
    std::vector<Kept> kept;
    for (const ConnectionEntry& e : *connections) {
        const bool is_listening = e.state == 0 || !e.remote;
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
        const ConnectionEntry& e = *k.entry;
        const std::string protocol = e.protocol == Protocol::Udp ? "UDP" : "TCP";
        ExpertTableRow row;
        if (listening)
            row.cells = {std::to_string(e.local.port), protocol, address_text(e.local), k.program, k.pid};
        else
            row.cells = {protocol, k.local, k.remote,
                         std::string(e.state < std::size(state_names) ? state_names[e.state] : ""), k.program, k.pid};
        table.rows.push_back(std::move(row));
    }
    table.summary = table.rows.size() == 1 ? "1 line." : fmt::format("{} lines.", table.rows.size());
    table.empty_text = "Nothing matches.";
}

void disks_table(const std::vector<DiskFigures>* disks, ExpertTable& table) {
    set_columns(table, {"Disk", "Reads a second", "Writes a second", "Read time", "Write time", "Waiting", "Busy", ""},
                {12, 9, 9, 8, 8, 7, 6, 20});
    if (!disks) {
        table.empty_text = "Reading the disk counters.";
        return;
    }
    table.empty_text = "Windows reports no disks.";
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

ExpertTable build_ports_pane(const Snapshot& snapshot, const std::vector<ConnectionEntry>* connections,
                             const std::vector<DiskFigures>* disks, std::string_view sub_tab,
                             std::string_view filter_text) {
    ExpertTable table;
    table.title = "Ports, connections and disks";
    table.sub_tabs = {"Listening", "Connections", "Disks"};
    table.sub_tab = sub_tab == "Disks" ? 2 : sub_tab == "Connections" ? 1 : 0;
    if (table.sub_tab == 2)
        disks_table(disks, table);
    else
        connections_table(snapshot, connections, table.sub_tab == 0, filter_text, table);
    return table;
}
