#pragma once
// The Disk and network page between the View and the window: its trace started and stopped as
// the page shows and hides, its "names" and "data-usage" workers, its three handlers, and its
// values, rows and tile charts written to MainWindow.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/drive_map.h"
#include "activity/traffic_page.h"
#include "base/ui_rows.h"
#include "console/start_options.h"
#include "history/recorder.h"
#include "processes/snapshot.h"
#include "sys/elevation.h"

class ChartImageStore;
class MainWindow;
class ThemeData;
class UiGlobalsParent;
class UiThread;
struct CardLibrary;
struct View;
struct WorkerGate;

// What the page reaches outside the app state; the window gives the real ones, tests fakes.
struct TrafficSources {
    bool tracing_present = true;  // the system has event tracing to start sessions with
    bool count_present = true;    // the system keeps its own count of each app's traffic
    std::function<TraceStart(const std::string& name, const TraceOptions& options)> start_session;
    std::function<std::optional<ConnectionTable>()> read_connections;
    std::function<WindowsCountAnswer()> read_data_usage;  // on the "data-usage" thread
    std::function<std::optional<std::string>(const IpAddress&)> reverse_lookup;  // on the "names" thread
    std::function<AdminRestartResult(const std::vector<std::string>& arguments)> restart_as_admin;
    std::function<std::vector<DriveDevice>()> drive_map;
    std::function<std::string()> link_text;  // the connected adapter's kind and speed
};

TrafficSources system_traffic_sources();

struct TrafficView {
    TrafficPageState state;
    TrafficSources sources = system_traffic_sources();
    std::string link_text;
};

// What the Disk and network page reaches of the app state: the View's own fields, by the same
// names. The shell makes one from its View wherever a View is handed to the page's functions.
struct TrafficAccess {
    TrafficAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    // The window's globals, set with `globals`.
    MainWindow* main;
    const ThemeData* theme;
    ChartImageStore* images;
    TrafficView& traffic;
    const PageId& current_page;
    const bool& window_hidden;
    const bool& elevated;
    const uint32_t& own_pid;
    const std::optional<Snapshot>& latest;
    const std::shared_ptr<const CardLibrary>& cards;
    const std::map<std::string, std::string>& program_icons;
    const std::shared_ptr<SharedHistoryRecorder>& history_recorder;
    const std::shared_ptr<WorkerGate>& workers;
    const std::vector<std::string>& arguments;
    const StartOptions& start;
    const std::function<void()>& quit;
};

// Each sample: the whole-PC disk and network rates join the two 60-value rings.
void note_traffic_sample(TrafficAccess view);

// The page is entered (drive map when empty, the link text; the refresh loads it) or left, also
// by hiding or minimising the window (trace stopped, the data's view forgotten).
void enter_traffic_page(TrafficAccess view);
void leave_traffic_page(TrafficAccess view);
// The trace stopped as the program closes.
void stop_traffic_trace(TrafficAccess view);
// Whether the page's kernel session runs.
bool traffic_trace_running(TrafficAccess view);

// One refresh while the page shows: trace, drain, tables, then the page written.
void load_traffic(TrafficAccess view);
// The page rebuilt from what the state holds.
void build_traffic(TrafficAccess view);

// The handlers of the page's tab strip, rows and button.
void choose_traffic_view(TrafficAccess view, int tab);
void pick_traffic_app(TrafficAccess view, const std::string& key);
void click_traffic_action(TrafficAccess view);

// The start options: the tab, the app asked for and the demonstration.
void apply_traffic_start(TrafficAccess view);

// Connects MainWindow's three page callbacks to the View held by ui.
void connect_traffic_page(UiThread& ui, MainWindow& window);
