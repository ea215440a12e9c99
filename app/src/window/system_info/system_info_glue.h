#pragma once
// The System info page in the window: the "hardware" reader while the page shows, its samples
// applied to the View, the page model written into SummaryPageData with the tiles' graphs, the
// choice of a part, the sensor driver's set-up and the restart with administrator rights.

#include <string>

#include "hardware/driver_install.h"
#include "hardware/hardware_reader.h"

class SummaryPageData;
class UiThread;
struct View;

// Start-up: the part named by --tab is the page's part from the first build on.
void land_on_start_part(View& view);

// Rebuilds the page from what the View holds; nothing without a window.
void build_system_info_page(View& view);

// Starts the reader unless one is wanted already, building the page at once.
void start_summary_thread(View& view);
// The reader is no longer wanted: its stop flag is raised (it ends within about 100 ms).
void stop_summary_thread(View& view);
// At exit: every reader still alive is stopped and joined.
void join_hardware_readers(View& view);

// A reader's message on the UI thread; ignored once no reader is wanted.
void apply_hardware_sample(View& view, HardwareSampleMessage&& message);

// The page's part choice: a known name becomes the picked part; the page is rebuilt either way.
void choose_part(View& view, const std::string& name);

// The board section's button: 1 sets the sensor driver up, 2 restarts with administrator rights.
void set_up_sensors(View& view, int code);
void show_driver_setup_progress(View& view, const std::string& text);
void show_driver_setup_outcome(View& view, const DriverInstallOutcome& outcome);

// Connects the page's two callbacks.
void connect_system_info(UiThread& ui, SummaryPageData& page);
