#pragma once
// The History page at the chosen moment: the cursor and its markers on the chart, each series'
// share then, the sentence, and the list of apps with their figures then.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "history/loader.h"
#include "history/page_records.h"

// The chart detail at the moment (cursor, markers, shares, sentence and the apps then), from
// what the last build kept; the cursor callbacks call it alone.
void build_history_chart(const HistoryPageInput& input, const HistoryPageKept& kept, HistoryPage& page);

// One app's figures at the chosen moment.
HistoryRow history_row(const HistoryApp& app, const AppPoint& figures, bool selected,
                       const std::function<bool(std::string_view lower_path)>& has_icon);

// The apps present at point k, with their figures then, by app index.
std::vector<AppPoint> history_moment_figures(const LoadedHistory& loaded, size_t k);
