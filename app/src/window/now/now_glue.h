#pragma once
// The live charts between the View and the window: the Now view's tiles, chart and memory view,
// the busy word, the drawn apps' colours for the process list, and the chosen metric.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/ui_rows.h"
#include "console/start_options.h"
#include "history/chart_drawing.h"
#include "history/live_charts.h"
#include "processes/snapshot.h"

class ChartImageStore;
class ChartsPageData;
class MainWindow;
class ThemeData;
class UiGlobalsParent;
class UiThread;
struct ShellCalls;
struct View;

// What the live charts reach of the app state: the View's own fields, by the same names. The
// shell makes one from its View wherever a View is handed to the page's functions.
struct NowAccess {
    NowAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    // The window's globals, set with `globals`.
    ChartsPageData* charts_data;
    MainWindow* main;
    const ThemeData* theme;
    ChartImageStore* images;
    const std::optional<Snapshot>& latest;
    LiveCharts& live_charts;
    ChartMetric& chart_metric;
    std::map<std::string, int32_t>& chart_marks;
    const bool& elevated;
    const PageId& current_page;
    const StartOptions& start;
    const ShellCalls& shell;
};

// The busy word and level over the Monitor page.
void update_busy_indicator(NowAccess view);

// Keeps the drawn apps and their colours for the chosen metric, and the process list's marks.
void refresh_live_chart_series(NowAccess view);

// Builds the Now view from the live charts and the latest sample.
void build_live_charts_page(NowAccess view);

// The user chose a metric (outside 0..4 counts as 0): the current page follows.
void choose_chart_metric(NowAccess view, int metric);

// Takes the start metric and connects the metric choice.
void connect_now_view(UiThread& ui, ChartsPageData& charts);
