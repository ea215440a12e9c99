#pragma once
// How the window tests and the window benchmark end a window they drove with the app's glue:
// what the program's own shutdown does for the workers they start, without a sampler or tray.

#include "window/disk_and_network/traffic_glue.h"
#include "window/history/history_glue.h"
#include "window/settings/settings_glue.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/system_info/system_info_glue.h"

inline void stop_window_glue(UiThread& ui) {
    ui.close_posting();
    ui.with_view([](View& view) {
        stop_update_workers(view);
        join_hardware_readers(view);
        stop_traffic_trace(view);
    });
    ui.run_leftovers();
    ui.with_view(close_history_recorder);
}
