#pragma once
// The System info page in the window: the "hardware" reader while the page shows, its samples
// applied to the View, the page model written into SummaryPageData with the tiles' graphs, the
// choice of a part, the sensor driver's set-up and the restart with administrator rights.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_rows.h"
#include "hardware/driver_install.h"
#include "hardware/hardware_reader.h"

class ChartImageStore;
class MemorySpeedPageData;
class SpeedTestPageData;
class SummaryPageData;
class ThemeData;
class UiGlobalsParent;
class UiThread;
struct ShellCalls;
struct StartOptions;
struct SystemInfoState;
struct TestRuns;
struct View;
struct WorkerGate;

// What the System info page and its test panels reach of the app state: the View's own fields,
// by the same names. The shell makes one from its View wherever a View is handed to the page's
// functions.
struct SystemInfoAccess {
    SystemInfoAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    // The window's globals, set with `globals`.
    ThemeData* theme;
    ChartImageStore* images;
    SummaryPageData* summary;
    SpeedTestPageData* speed_test;
    MemorySpeedPageData* memory_speed;
    const std::string& data_folder;
    const std::vector<std::string>& arguments;
    const StartOptions& start;
    const PageId& current_page;
    std::optional<uint8_t>& system_part;
    SystemInfoState& system_info;
    const bool& elevated;
    const std::shared_ptr<WorkerGate>& workers;
    TestRuns& tests;
    const std::function<void()>& quit;
    const ShellCalls& shell;
};

// Start-up: the part named by --tab is the page's part from the first build on.
void land_on_start_part(SystemInfoAccess view);

// Rebuilds the page from what the View holds; nothing without a window.
void build_system_info_page(SystemInfoAccess view);

// Starts the reader unless one is wanted already, building the page at once.
void start_summary_thread(SystemInfoAccess view);
// The reader is no longer wanted: its stop flag is raised (it ends within about 100 ms).
void stop_summary_thread(SystemInfoAccess view);
// At exit: every reader still alive is stopped and joined.
void join_hardware_readers(SystemInfoAccess view);

// A reader's message on the UI thread; ignored once no reader is wanted.
void apply_hardware_sample(SystemInfoAccess view, HardwareSampleMessage&& message);

// The page's part choice: a known name becomes the picked part; the page is rebuilt either way.
void choose_part(SystemInfoAccess view, const std::string& name);

// The board section's button: 1 sets the sensor driver up, 2 restarts with administrator rights.
void set_up_sensors(SystemInfoAccess view, int code);
void show_driver_setup_progress(SystemInfoAccess view, const std::string& text);
void show_driver_setup_outcome(SystemInfoAccess view, const DriverInstallOutcome& outcome);

// Connects the page's two callbacks.
void connect_system_info(UiThread& ui, SummaryPageData& page);
