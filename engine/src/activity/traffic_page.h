#pragma once
// The Disk and network page's data: its kernel trace started, re-aimed and stopped as the view
// and the picked app change, the counts drained into rates and totals, the connection table and
// Windows' own count read at their own paces, and the values the page shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "activity/trace_session.h"
#include "activity/traffic_rows.h"
#include "base/result.h"

enum class TrafficTab : int32_t {
    Files = 0,
    Connections = 1,
    WindowsCount = 2,
};

enum class TrafficTraceStatus : int32_t {
    NeedsAdmin = 0,
    Failed = 1,
    Running = 2,
};

// What a trace was asked for.
struct TraceWanted {
    std::optional<std::vector<uint32_t>> pids;  // none: every process; else sorted ids
    bool files = false;
    bool network = false;
    bool operator==(const TraceWanted&) const = default;
};

// The (view, picked app) that accumulated data belong to.
using TrafficDataView = std::pair<TrafficTab, std::optional<std::string>>;

struct TrafficPageState {
    TrafficTab tab = TrafficTab::Files;
    std::optional<std::string> selected_app;      // the picked app's key
    std::optional<std::string> pending_app_name;  // a name asked for, resolved on the next build
    bool demo = false;
    std::optional<TraceSession> session;
    std::optional<TraceWanted> wanted;
    std::optional<TrafficDataView> data_view;
    TrafficTraceStatus status = TrafficTraceStatus::Running;
    TraceError error;  // with Failed
    std::string since_text;
    std::optional<double> last_drain;
    TraceCounts accumulated;
    PidRates pid_rates;
    std::unordered_map<uint32_t, std::pair<uint64_t, uint64_t>> prev_net;  // pid: (received, sent)
    double prev_interval = 0;
    ConnectionTable connections;
    std::optional<double> connections_at;
    std::vector<DriveDevice> device_map;
    std::optional<WindowsTrafficCount> windows_count;
    std::optional<double> windows_count_at;
    bool windows_count_busy = false;
    bool windows_count_failed = false;
    bool lookup_running = false;
    HostNames host_names;
    std::vector<double> disk_ring;  // recent whole-PC disk rates, oldest first
    std::vector<double> net_ring;   // recent whole-PC network rates
};

// What the page reaches outside its state; the window gives the real ones, tests fakes.
struct TrafficPageEnv {
    bool page_shown = false;
    bool window_visible = true;
    bool elevated = false;
    bool tracing_present = true;  // the system has event tracing (not Linux)
    bool count_present = true;    // the system keeps its own count of each app's traffic (not Linux)
    uint32_t own_pid = 0;
    const Snapshot* snapshot = nullptr;
    std::function<double()> now;                 // monotonic seconds
    std::function<std::string()> local_time;     // "14:02"
    std::function<TraceStart(const std::string& name, const TraceOptions& options)> start_session;
    std::function<std::optional<ConnectionTable>()> read_connections;
    std::function<bool()> start_count_worker;    // starts "data-usage"; false when it could not
    // The per-app network rates (app key: bytes per second) for the history, and their clearing.
    std::function<void(std::unordered_map<std::string, double>)> post_app_rates;
    std::function<void()> clear_app_rates;
    IconLookup icons;
    const CardLibrary* cards = nullptr;
    std::string net_link_text;  // the connected adapter's kind and speed, prepared on entering the page
};

// The page's values, under the window's names.
struct TrafficPage {
    std::string traffic_note;
    bool traffic_trace_flag = false;
    std::vector<std::string> traffic_columns;
    std::string traffic_empty_note;
    std::string traffic_action_label;
    std::string traffic_disk_rate;
    std::string traffic_disk_split;
    std::string traffic_net_total;
    std::string traffic_net_split;
    std::string traffic_net_note;
    std::string traffic_app_name;
    std::vector<TrafficListRow> traffic_rows;
    std::vector<float> disk_levels;  // chart_levels of the disk ring
    std::vector<float> net_levels;
};

void ensure_traffic_trace(TrafficPageState& state, const TrafficPageEnv& env);
void stop_activity_trace(TrafficPageState& state, const TrafficPageEnv& env);
// One refresh: the trace, the drain, the connection table, Windows' count; then the page.
std::optional<TrafficPage> load_traffic_page(TrafficPageState& state, const TrafficPageEnv& env);
// The page's values; none without a snapshot.
std::optional<TrafficPage> build_traffic_page(TrafficPageState& state, const TrafficPageEnv& env);

// What the page's one button offers; its caption and its click both follow this.
enum class TrafficAction : int32_t {
    None = 0,
    Restart = 1,    // "Restart as administrator"
    LookUp = 2,     // "Look up names (asks the internet)"
    LookingUp = 3,  // "Looking up names": a click does nothing
};

TrafficAction offered_traffic_action(const TrafficPageState& state, const Snapshot* snapshot);
std::string traffic_action_label(TrafficAction action);

// The picked line's internet addresses still without a name (the look-up's input).
std::vector<IpAddress> traffic_lookup_addresses(const TrafficPageState& state, const Snapshot* snapshot);

// The trace state the page shows: 0 needs administrator rights, 1 failed, 2 running, 3 off.
int32_t shown_trace_status(const TrafficPageState& state);

// Windows' count over today, the last 7 days and the last 30 days as the worker posts it.
struct WindowsCountAnswer {
    Result<std::vector<AppNetUsage>> this_month = Error{};
    std::vector<AppNetUsage> this_week;
    std::vector<AppNetUsage> today;
};

// The body of the worker "data-usage": three spans ending `now` (a file time), today's from
// the local hour and minute; a failed week or day counts as an empty list.
WindowsCountAnswer data_usage_worker(uint64_t now, uint32_t hour, uint32_t minute,
                                     const std::function<Result<std::vector<AppNetUsage>>(uint64_t, uint64_t)>& usage);
WindowsCountAnswer data_usage_worker();

// The worker's answer taken in on the UI thread; then the page.
std::optional<TrafficPage> store_windows_count(TrafficPageState& state, const TrafficPageEnv& env,
                                               WindowsCountAnswer answer);

// The made-up file activity of the demonstration, for one process.
TraceCounts traffic_demo_counts(uint32_t pid);
std::vector<DriveDevice> traffic_demo_device_map();
