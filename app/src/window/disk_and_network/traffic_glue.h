#pragma once
// The Disk and network page between the View and the window: its trace started and stopped as
// the page shows and hides, its "names" and "data-usage" workers, its three handlers, and its
// values, rows and tile charts written to MainWindow.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/drive_map.h"
#include "activity/traffic_page.h"
#include "sys/elevation.h"

class MainWindow;
class UiThread;
struct View;

// What the page reaches outside the app state; the window gives the real ones, tests fakes.
struct TrafficSources {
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

// Each sample: the whole-PC disk and network rates join the two 60-value rings.
void note_traffic_sample(View& view);

// The page is entered (drive map when empty, the link text; the refresh loads it) or left, also
// by hiding the window into the notification area (trace stopped, the data's view forgotten).
void enter_traffic_page(View& view);
void leave_traffic_page(View& view);
// The trace stopped while nobody sees the page for now: minimised or closing.
void stop_traffic_trace(View& view);

// One refresh while the page shows: trace, drain, tables, then the page written.
void load_traffic(View& view);
// The page rebuilt from what the state holds.
void build_traffic(View& view);

// The handlers of the page's tab strip, rows and button.
void choose_traffic_view(View& view, int tab);
void pick_traffic_app(View& view, const std::string& key);
void click_traffic_action(View& view);

// The start options: the tab, the app asked for and the demonstration.
void apply_traffic_start(View& view);

// Connects MainWindow's three page callbacks to the View held by ui.
void connect_traffic_page(UiThread& ui, MainWindow& window);
