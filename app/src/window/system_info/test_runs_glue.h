#pragma once
// The test panels between the View and the window: the runs' threads and posts, the panels'
// handlers, and the panels written from the runs after every handler and continuation.

#include "window/system_info/system_info_glue.h"

class MemorySpeedPageData;
class SpeedTestPageData;
class UiGlobalsHolder;
class UiThread;

// The globals the panels' handlers are connected to; the shell makes it from its holder.
struct TestPanelGlobals {
    TestPanelGlobals(UiGlobalsHolder& globals);
    SpeedTestPageData& speed_test;
    MemorySpeedPageData& memory_speed;
};

// Gives the View's runs their thread starter and their way back to the UI thread, and connects
// the speed test's and the bench panels' handlers.
void connect_test_panels(UiThread& ui, TestPanelGlobals globals);

// Writes both panels' globals from the View's runs (the System info page calls it when built).
void refresh_test_panels(SystemInfoAccess view);

// At exit, once posting has closed: stops every running test and joins its worker.
void end_test_panels(SystemInfoAccess view);
