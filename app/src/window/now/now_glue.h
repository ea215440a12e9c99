#pragma once
// The live charts between the View and the window: the Now view's tiles, chart and memory view,
// the busy word, the drawn apps' colours for the process list, and the chosen metric.

#include "history/chart_drawing.h"

class ChartsPageData;
class UiThread;
struct View;

// The busy word and level over the Monitor page.
void update_busy_indicator(View& view);

// Keeps the drawn apps and their colours for the chosen metric, and the process list's marks.
void refresh_live_chart_series(View& view);

// Builds the Now view from the live charts and the latest sample.
void build_live_charts_page(View& view);

// The user chose a metric (outside 0..4 counts as 0): the current page follows.
void choose_chart_metric(View& view, int metric);

// Takes the start metric and connects the metric choice.
void connect_now_view(UiThread& ui, ChartsPageData& charts);
