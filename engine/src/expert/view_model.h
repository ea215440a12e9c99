#pragma once
// The expert view's build: the pane of the current page from the expert state, the process
// pane's state and what the caller hands in. Starting workers, reading the connection table
// and Windows' error texts are functions the caller gives (tests give their own); what reaches
// beyond the expert state comes back as requests.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "activity/locked_files.h"
#include "base/when_text.h"
#include "expert/controller.h"
#include "expert/costs_pane.h"
#include "expert/hardware_pane.h"
#include "expert/process_follow.h"
#include "expert/rules_pane.h"
#include "expert/startup_pane.h"
#include "expert/window_pane.h"
#include "processes/window_list.h"
#include "startup/startup_items.h"
#include "sys/connections.h"

// ---- Look-ups of the Startup and Windows pages' data ----

// One row per startup item, in order.
std::vector<ExpertStartupRow> expert_startup_rows(const std::vector<StartupItem>& items);

// The Windows page's selected entry: `key` is its handle in signed decimal.
const WindowInfo* selected_window(const std::vector<WindowInfo>& windows, const std::optional<std::string>& key);

// The window pane's view of a window list entry.
PickedWindow picked_window_of(const WindowInfo& window);

// ---- The process pane ----

// What the process pane asks of the PC: the shown process's handle, the reader thread, and
// the look-ups of thread start addresses and service tags (asked once per thread).
struct ProcessPaneAccess {
    ShownProcessAccess shown;
    ReadStarter start_read;
    std::function<std::map<uint32_t, uint64_t>(const std::vector<uint32_t>& thread_ids)> start_addresses;
    std::function<std::map<uint32_t, std::string>(uint32_t pid, const std::vector<uint32_t>& thread_ids)> service_tags;
};

struct PaneBuild {
    ExpertTable table;
    SamplerOptions options;
};

// Pages 0 and 12: follows the selection and builds the shown process's pane, or the whole-PC
// card while none is shown.
PaneBuild process_pane_model(ProcessPaneState& pane, const ExpertState& state, const Snapshot& sample,
                             const std::optional<ProcessSelection>& selection, uint32_t own_pid, uint64_t search_filters,
                             const LocalClock& clock, const ProcessPaneAccess& access);

// ---- The whole build ----

// The connection table as last read, with when (seconds on the caller's clock).
struct ConnectionsRead {
    double at = 0;
    ConnectionTable table;
};

struct ExpertViewInput {
    int32_t page = page_monitor;
    const Snapshot* sample = nullptr;  // the latest sample; none before the first
    uint32_t own_pid = 0;
    bool elevated = false;
    bool hidden = false;  // hidden into the notification area, or sampling at the slow pace
    LocalClock clock;
    // Pages 0 and 12.
    std::optional<ProcessSelection> selection;
    uint64_t search_filters = 0;
    ProcessPaneAccess process;
    // Page 1: the History page's range (Unix seconds) and the program's own events in it.
    uint64_t history_start = 0;
    uint64_t history_end = 0;
    std::function<std::vector<TimelineEvent>()> seed_events;
    EventsStarter start_events;
    std::function<bool()> start_awake;
    // Page 2.
    double now_seconds = 0;
    std::function<std::optional<ConnectionTable>()> list_connections;
    // Pages 2 and 7: the counters worker and its latest readings.
    CountersStarter start_counters;
    const CounterReadings* counter_readings = nullptr;
    // Page 3: the rules as they stand (rule_rows), and now in Unix seconds.
    const std::vector<RuleStateRow>* rules = nullptr;
    uint64_t unix_now = 0;
    // Page 4.
    const std::vector<LogEntry>* log_entries = nullptr;
    std::function<std::string(uint32_t code)> error_text;
    // Page 5.
    const std::vector<WindowInfo>* windows = nullptr;
    std::optional<std::string> selected_window_key;
    std::function<std::optional<WindowDetails>(uint64_t window)> window_details;
    // Page 6.
    const std::vector<StartupItem>* startup_items = nullptr;
    // Page 7: the driver lines, sensor rows and speed test state; the rest comes from the
    // sample and the counter readings.
    HardwarePaneInput hardware;
    // Page 8.
    const LockedResult* locked = nullptr;
    // Pages 10 and 11.
    OwnUsage own_usage;
    std::string build_line;
    std::optional<std::string> data_folder;
};

// The result of one build: `changed` when the table differs from the one shown (the caller
// copies `state.last_expert_table` to the window only then).
struct ExpertViewBuild {
    bool changed = false;
    ExpertRequests requests;
};

// Builds the current page's pane when the view is on and a sample exists, keeps the counters
// worker in step with it, stores the sampler options and the table.
ExpertViewBuild expert_view_model(ExpertState& state, ProcessPaneState& pane,
                                  std::optional<ConnectionsRead>& connections, const ExpertViewInput& input);
