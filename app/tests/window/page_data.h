#pragma once
// Whether a page shows what it reads in the background. The tests and the probe look at a page
// once its data has arrived, however long the machine takes to read it.

#include "window/shell/view.h"

inline bool page_data_arrived(const View& view, PageId page) {
    switch (page) {
        case PageId::Startup:
            return view.startup.listed && !view.startup.loading;
        case PageId::SystemInfo:
            return view.system_info.inventory.has_value();
        case PageId::History:
            // A load has arrived (none starts without a recorder), and none is under way.
            return !view.history.loading && (view.history.loaded_at || !view.history_recorder);
        case PageId::DiskAndNetwork:
            // The month's tab shows what the background read of Windows' own count gave.
            return view.traffic.state.tab != TrafficTab::WindowsCount ||
                   (view.traffic.state.windows_count_at && !view.traffic.state.windows_count_busy);
        case PageId::LockedFiles:
            // No lookup waits or runs: a path given at start has been looked up.
            return !view.locked.busy && !view.locked.pending;
        default:
            return true;
    }
}
