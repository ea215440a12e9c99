#pragma once
// The app state on the UI thread. Only the UI thread touches it, through UiThread::with_view or
// a continuation; workers get owned copies and shared handles, never the View.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "actions/log.h"
#include "actions/rule_engine.h"
#include "actions/window_actions.h"
#include "activity/locked_page.h"
#include "activity/rule_trace.h"
#include "base/ui_rows.h"
#include "console/start_options.h"
#include "expert/controller.h"
#include "expert/process_follow.h"
#include "expert/view_model.h"
#include "history/live_charts.h"
#include "history/recorder.h"
#include "processes/sampler.h"
#include "report/report_page.h"
#include "startup/startup_page.h"
#include "sys/connections.h"
#include "sys/process_facts.h"
#include "sys/shell.h"
#include "window/acting/action_glue.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/history/history_choices.h"
#include "window/processes/process_detail.h"
#include "window/processes/process_list.h"
#include "window/settings/settings_glue.h"
#include "window/shared/shell_calls.h"
#include "window/shared/ui_thread.h"
#include "window/shell/window_frame.h"
#include "window/startup/startup_glue.h"
#include "window/system_info/system_info_state.h"
#include "window/system_info/test_runs.h"

class FileDialogs;
class UiGlobalsHolder;
struct TrayState;

struct View {
    View();  // hands `shell` calls on this View, so it is never copied or moved
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    ShellCalls shell;  // what its pages ask of the shell
    UiGlobalsHolder* globals = nullptr;  // the window's globals; null in tests without a window
    std::string data_folder;
    std::vector<std::string> arguments;  // the program's own, as it was started
    StartOptions start;
    // Options still to apply at the next shown sample: the command line's at start, an empty
    // record after a later launch's request (the page is entered again with data).
    std::optional<StartOptions> pending_start;

    PageId current_page = PageId::Monitor;
    std::optional<uint8_t> system_part;     // the System info page's part
    SystemInfoState system_info;             // its reader, figures and sensor set-up
    bool window_hidden = false;              // hidden in the notification area
    std::shared_ptr<TrayState> tray;         // the notification-area icon; none without one
    // Whether the icon has a notification area to stay in; false when give_tray made none
    // (--no-tray, no tray host), and a close then ends the program.
    bool notification_area = true;
    WindowFrameState frame;                  // what the Windows frame was given

    uint32_t own_pid = 0;
    bool elevated = false;
    std::shared_ptr<const CardLibrary> cards;

    std::optional<Snapshot> latest;
    bool latest_has_rates = false;  // `latest` is not the first sample, so it measured rates
    SeenKeySet new_today;
    GrowingApps growing;
    LiveCharts live_charts;                          // the last minute, for the Now view
    ChartMetric chart_metric = ChartMetric::Processor;  // shared with the History page
    // The history recorder, fed from each applied sample and shared with the loader and reports;
    // null in tests without one.
    std::shared_ptr<SharedHistoryRecorder> history_recorder;
    HistoryViewState history;  // the History page

    // The process list: its state, the program icons by lower-cased path, the live-chart
    // series by line key and the rows shown.
    ProcessListState list;
    std::map<std::string, std::string> program_icons;
    uint32_t icon_size = 20;  // the edge program icons are extracted at, by the display scale
    std::map<std::string, int32_t> chart_marks;
    std::vector<ProcessRow> shown_rows;
    // The detail card's slow inputs: program files' checks (filled by "file-check" workers) and
    // the connection table with the monotonic second it was read.
    FileFactsCache file_facts;
    std::optional<ConnectionTable> connections;
    double connections_read_at = 0;
    std::shared_ptr<WorkerGate> workers = std::make_shared<WorkerGate>();

    SettingsState prefs;  // the Settings and About pages' state
    TrafficView traffic;  // the Disk and network page

    // The Locked files page (a path from outside waits in its `pending`) and where its lookups
    // read; the Report page; the dialogs both pages ask through; what opens a saved file.
    LockedPageState locked;
    LockedReader locked_reader = system_locked_reader();
    ReportPageState report;
    std::shared_ptr<FileDialogs> file_dialogs;
    std::function<Result<uint32_t>(OpenKind kind, const std::string& target)> launch = shell_open;
    TestRuns tests;       // the speed, memory, drive and stress tests

    ActionLog action_log;
    uint64_t action_log_save_tried = 0;  // when entries waiting in memory were last tried (a file time)
    RuleStore rules;                  // rules.txt
    RuleEngine rule_engine;
    RuleProgramChoices rule_choices;  // the rule editor's "who" entries
    // The "who" entries as the program picker last showed them: a pick names what the user saw.
    std::optional<RuleProgramChoices> shown_rule_choices;
    RuleContext rule_context;         // who the rules act as; the time is set for each sample
    std::optional<std::string> alert_app_key;  // the app the last rule notice named
    std::optional<ShortTrace> short_trace;  // a firing rule's ten-second trace while it runs
    // What starts that trace's kernel session; tests give a fake.
    TraceStarter start_short_trace_session = [](const std::string& name, const TraceOptions& options) {
        return start_trace_session(name, options);
    };
    // Acting: the notice and the safe-stop wait (the pending action and the last outcome live
    // in `list`), what acts on processes and windows, and the Windows page.
    ActionState actions;
    ActionOps action_ops;
    ActionTimers action_timers;
    WindowsPageState windows_page;
    WindowOperations window_ops;
    // The top-level windows; none where the system has no Windows desktop to list (Linux).
    std::function<std::optional<std::vector<WindowInfo>>()> list_windows;
    // The Startup page: its list and state, the keys it reads and changes (a test key in test
    // mode), and what its workers and undo call.
    StartupPageState startup;
    StartupKeys startup_keys = startup_run_keys();
    StartupOps startup_ops = system_startup_ops();
    bool closing = false;  // the event loop has ended: results still run, no new reads start

    std::shared_ptr<SamplerControl> sampler;  // wakes the sampler; null before it starts
    // Runs f on the UI thread with the View after ms milliseconds; null in tests without a loop.
    std::function<void(std::function<void(View&)> f, uint32_t ms)> run_later;
    std::function<void()> quit;               // asks the event loop to quit
    std::function<void()> show_window;        // brings the main window back and forward
    std::function<void()> sample_applied;     // after each sample's refresh (the probe counts them)
    std::function<void()> memory_trim;        // arms the working-set trim; empty in tests without it

    // The expert view ("Nerd out"): its state, the process it shows, the connection table and
    // counter readings it read last.
    ExpertState expert;
    ProcessPaneState expert_pane;
    ProcessHandle shown_process;  // the pane's process, kept open to read its exit code
    std::optional<ConnectionsRead> expert_connections;
    std::optional<CounterReadings> counter_readings;
    bool sampling_slow = false;  // the last sample came at the slow pace or while hidden
    uint32_t samples_applied = 0;  // stops counting at its largest value
    bool data_folder_move_said = false;  // the notice that the data folder moved was shown
    bool seen_failure_said = false;      // the notice that seen.txt could not be saved was shown
};
