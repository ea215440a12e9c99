#pragma once
// The expert view ("Nerd out") in the window: the build after each sample, page switch,
// selection change and handler, copied into ExpertViewData only where it changed; turning the
// view on and off; the panel's handlers; and the workers whose answers come back as
// continuations.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "actions/rule_engine.h"
#include "actions/rules_file.h"
#include "activity/locked_page.h"
#include "base/ui_rows.h"
#include "benchmarks/speedtest_run.h"
#include "expert/controller.h"
#include "expert/expert_table.h"
#include "expert/process_follow.h"
#include "expert/view_model.h"
#include "hardware/hardware_sample.h"
#include "hardware/sensor_history.h"
#include "processes/search.h"
#include "processes/snapshot.h"
#include "processes/window_list.h"
#include "processes/windows_page.h"
#include "startup/startup_page.h"
#include "sys/process_facts.h"
#include "window/shared/shell_calls.h"

class ExpertViewData;
class MainWindow;
class SamplerControl;
class UiGlobalsParent;
class UiThread;
struct LoadedHistory;
struct StartOptions;
struct View;
struct WorkerGate;

// What the expert view reaches of the app state: the View's own fields, by the same names, and
// what it reads of other pages' state (named for where it comes from). The shell makes one from
// its View wherever a View is handed to the view's functions.
struct ExpertAccess {
    ExpertAccess(View& view);
    const UiGlobalsParent* globals;      // null in tests without a window
    MainWindow* main;                    // the window's globals, set with `globals`
    ExpertViewData* expert_view_data;    // the panel's globals, set with `globals`
    const ShellCalls& shell;
    const std::shared_ptr<WorkerGate>& workers;
    const std::shared_ptr<SamplerControl>& sampler;
    const PageId& current_page;
    const std::optional<Snapshot>& latest;
    const uint32_t& own_pid;
    const bool& elevated;
    const bool& window_hidden;
    const bool& sampling_slow;
    const std::string& data_folder;
    const std::function<std::optional<std::vector<WindowInfo>>()>& list_windows;
    ExpertState& expert;
    ProcessPaneState& expert_pane;
    ProcessHandle& shown_process;
    std::optional<ConnectionsRead>& expert_connections;
    std::optional<CounterReadings>& counter_readings;
    ActionLog& action_log;
    const RuleStore& rules;
    const RuleEngine& rule_engine;
    const WindowsPageState& windows_page;
    const StartupPageState& startup;
    const LockedPageState& locked;
    // The process list's selection and search.
    const std::optional<RowTarget>& list_selected;
    const SearchQuery& list_query;
    // The History page's span and its last load.
    const uint64_t& history_from;
    const uint64_t& history_to;
    const std::shared_ptr<const LoadedHistory>& history_loaded;
    // The System info page's hardware figures, sensors and shown part, and the speed test's run.
    const std::optional<HardwareSample>& hardware_sample;
    const std::optional<std::string>& monitor_text;
    const SensorHistory& sensor_history;
    const std::string& shown_part;
    const std::optional<SpeedRun>& speed_last_run;
    bool speed_running;  // as the record was made
};

// The panel's height, 0.4 of the window's logical height within 220..380, and whether the
// window is narrow (under 1,080 logical pixels wide); a pixel ratio below 0.5 counts as 0.5.
PaneSize nerd_pane_size(double logical_width, double logical_height, double pixel_ratio);

// Brings ExpertViewData to the table: lists through their models (an unchanged row is not
// rewritten), the rest through setters that skip equal values.
void write_expert_table(ExpertViewData& data, const ExpertTable& table);

// Builds the current page's pane (when the view is on), copies a changed table to the window,
// writes the panel's height, hands the sampler its options and carries out what the build asks.
void refresh_expert_view(ExpertAccess view);

// Turns the view on or off: both switches follow; off empties the filter; the search box is read
// again (with filters while on), then the build and a fresh sample.
void set_nerd_out(ExpertAccess view, bool on);

// The panel's handlers.
void expert_tab(ExpertAccess view, int index);
void expert_command(ExpertAccess view, int code);
void expert_filter_changed(ExpertAccess view, const std::string& text);
// A row key: on History an event time (the cursor moves there), on Monitor and Now a process id.
void expert_row_chosen(ExpertAccess view, const std::string& key);
void expert_sort_chosen(ExpertAccess view, int column);
void pick_window(ExpertAccess view);

// A slow-paced sample or a hidden window: the counters worker ends and the sampler measures no
// process in depth until the window is looked at again.
void stop_expert_loader(ExpertAccess view);

// The start options --nerd, --nerd-tab, --nerd-filter and --point-window, with the first sample.
void apply_expert_start_options(ExpertAccess view, const StartOptions& start);

// A row key that names a process: decimal digits with one optional leading "+", fitting 32 bits.
std::optional<uint32_t> chosen_process_id(std::string_view key);

// Where a History event's time falls on the chart's span: (time − start) / (end − start), a time
// before the start counting as the start and an end not after the start dividing by 1; capped
// at 1. None when the key is not a whole number of seconds.
std::optional<float> history_event_fraction(std::string_view key, uint64_t start, uint64_t end);

// Connects the panel's callbacks to their handlers.
void connect_expert_view(UiThread& ui, ExpertViewData& data);
