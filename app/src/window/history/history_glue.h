#pragma once
// The History view between the View and the window: the recorder's close at shutdown, the
// "history" loader and its continuation, the page written to HistoryPageData and the main
// window, and the view's callbacks.

#include <map>
#include <memory>
#include <string>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "console/start_options.h"
#include "history/charts.h"
#include "history/live_charts.h"
#include "history/recorder.h"
#include "processes/sampler.h"
#include "settings/settings.h"
#include "window/history/history_choices.h"

class ChartImageStore;
class HistoryPageData;
class MainWindow;
class ThemeData;
class UiGlobalsHolder;
class UiGlobalsParent;
class UiThread;
struct SharedHistoryRecorder;
struct View;
struct WorkerGate;

// What the History page reaches of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct HistoryAccess {
    HistoryAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    // The window's globals, set with `globals`.
    MainWindow* main;
    HistoryPageData* data;
    ThemeData* theme;
    ChartImageStore* images;
    const StartOptions& start;
    const PageId& current_page;
    const Settings& settings;  // the Settings page's stored settings (keep_days)
    const ChartMetric& chart_metric;
    const ActionLog& action_log;
    const std::map<std::string, std::string>& program_icons;
    LiveCharts& live_charts;
    const std::shared_ptr<SharedHistoryRecorder>& history_recorder;
    HistoryViewState& history;
    const std::shared_ptr<WorkerGate>& workers;
};

// The window's globals the page connects to.
struct HistoryGlobals {
    HistoryGlobals(UiGlobalsHolder& holder);
    MainWindow& main;
    ThemeData& theme;
};

// At shutdown: writes the unfinished periods and flushes every file.
void close_history_recorder(HistoryAccess view);

// Starts a load of the chosen span on a "history" thread; its result comes back as a
// continuation that waits for a busy View.
void start_history_loader(HistoryAccess view);

// The whole page from the last load.
void build_history(HistoryAccess view);
// The moment only (cursor, markers, shares, sentence and the apps then), after a cursor move.
void build_history_moment(HistoryAccess view);

// The per-sample step while the page shows: a reload when the last one is old, else a rebuild
// when the chart's pixel size changed; then the header.
void refresh_history_page(HistoryAccess view);

// The header under the page while it shows (after the start-with-Windows switch changed).
void refresh_history_header(HistoryAccess view);

// keep_days changed: the recorder keeps what it says, the chooser offers its spans (a kept-days
// span no longer offered becomes the week) and the selection goes.
void history_keep_days_changed(HistoryAccess view);

// The user chose a span, placed the cursor, chose an app or the whole PC.
void history_span_chosen(HistoryAccess view, int index);
void history_cursor_moved(HistoryAccess view, double position);
void history_item_chosen(HistoryAccess view, const std::string& key);
void history_selection_cleared(HistoryAccess view);

// Takes the start span, app and position, writes the chooser and connects the view's callbacks.
void connect_history_view(UiThread& ui, HistoryGlobals globals);
