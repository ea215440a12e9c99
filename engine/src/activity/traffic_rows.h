#pragma once
// The rows of the Disk and network page: per app what it reads and writes, what it receives and
// sends with its connections, or what Windows counted; the picked app first with its files or
// places under it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "activity/trace_counts.h"
#include "activity/trace_session.h"
#include "base/socket_address.h"
#include "base/ui_rows.h"
#include "cards/cards.h"
#include "processes/snapshot.h"
#include "sys/connections.h"
#include "sys/drive_map.h"
#include "sys/network_usage.h"

enum class TrafficRowKind : int32_t {
    Line = 0,        // an app line of the Disks or Connections tab
    File = 1,        // a file of the picked line
    Place = 2,       // a place the picked line talks to
    Note = 3,        // a sentence: only the name is set
    CountedApp = 4,  // a line of Windows' count
};

// Windows' own count over three spans.
struct WindowsTrafficCount {
    std::vector<AppNetUsage> today;
    std::vector<AppNetUsage> this_week;
    std::vector<AppNetUsage> this_month;
    bool operator==(const WindowsTrafficCount&) const = default;
};

using HostNames = std::map<IpAddress, std::string>;
using PidRates = std::unordered_map<uint32_t, std::pair<double, double>>;  // pid: (down, up) bytes per second

// Whether the program-icon cache holds an icon for a lower-cased program path.
using IconLookup = std::function<bool(std::string_view lower_path)>;

// What the page lends the builder for one call.
struct TrafficPageInput {
    // 2 running; 3 nothing watched; another even value needs administrator rights; another odd
    // value could not start (with trace_error).
    int32_t trace_state = 3;
    TraceError trace_error;
    const Snapshot* snapshot = nullptr;
    std::string watch_since;
    const TraceCounts* trace_totals = nullptr;
    const PidRates* live_rates = nullptr;
    const ConnectionTable* connections = nullptr;
    const HostNames* remote_names = nullptr;
    const std::vector<DriveDevice>* drive_map = nullptr;
    IconLookup icons;
    const CardLibrary* cards = nullptr;
    std::optional<std::string> picked_key;
    const WindowsTrafficCount* windows_count = nullptr;
    int32_t tab = 0;  // 0 Disks, 1 Connections, 2 Windows' count
};

// A row with the key the page's search matches (empty in detail rows).
struct TrafficListRow {
    TrafficRow row;
    std::string search_key;
    bool operator==(const TrafficListRow&) const = default;
};

// The picked flag and the rows of one listed line (its own row first).
struct TrafficEntry {
    bool picked = false;
    std::vector<TrafficListRow> rows;
};

std::vector<TrafficListRow> build_traffic_rows(const TrafficPageInput& input);

// A line's own row with empty figures.
TrafficListRow traffic_line_row(const AppGroup& line, bool picked, const IconLookup& icons);

// The picked entries first, then the others, each in the order built.
std::vector<TrafficListRow> order_traffic_entries(std::vector<TrafficEntry> entries);

// One level (0 to 1) per value of a rate history, against its largest value or the floor.
std::vector<float> chart_levels(std::span<const double> history, double floor);

// The name shown for an id of Windows' count: "Windows", a card's name, a file name, or the
// words of a package name.
std::string counted_app_name(std::string_view id, const CardLibrary& cards);

// A blank before each capital that starts a new word: "XMLViewer" gives "XML Viewer".
std::string split_words(std::string_view text);

// The picked app's internet addresses without a looked-up name: at most 20, in place order.
std::vector<IpAddress> addresses_to_look_up(const ConnectionTable& connections, std::span<const uint32_t> pids,
                                            const HostNames& remote_names);

// Whether the picked app (by key, in the snapshot) has internet addresses still to look up.
bool selected_app_needs_lookup(const Snapshot* snapshot, const std::optional<std::string>& picked_key,
                               const ConnectionTable& connections, const HostNames& remote_names);

// The index of the first text, from `from` on, that names one of the lower-cased paths: a text
// with a backslash by its drive-letter path, any other as a package family name ("name_rest")
// whose name and rest both appear in a path's folder ("\\name_" and "_rest\\").
std::optional<size_t> next_matching_file(std::span<const std::string_view> texts, size_t from,
                                         std::span<const std::string> lower_paths, const std::vector<DriveDevice>& drives);


// The image URL of a program's icon when the cache has it, else empty.
std::string traffic_icon(const std::optional<std::string>& program_path, const IconLookup& icons);
