#pragma once
// The History page model as plain functions: a loaded history, the span and the page's choices go
// in; the page's rows and texts come out, with what the caller keeps for the next build (the
// series slots, the chosen series, the chart's series, summary, plot area and scale). The steps
// live beside it: the header and tiles (page_tiles), the chart (page_chart), the sentences
// (page_summary) and the chosen moment (page_moment).

#include <cstdint>
#include <optional>
#include <string>

#include "history/page_chart.h"
#include "history/page_moment.h"
#include "history/page_records.h"
#include "history/page_summary.h"
#include "history/page_tiles.h"

// The whole page. kept.series_slots is read and updated; the rest of kept is replaced.
HistoryPage build_history_page(const HistoryPageInput& input, HistoryPageKept& kept);

// The selected key after the user picks key (or clears with none): picking the selected app again
// clears it.
std::optional<std::string> toggle_history_selection(const std::optional<std::string>& selected,
                                                    const std::optional<std::string>& key);

// The cursor for a fraction of the span's width: none from 0.995 on (the present).
std::optional<uint64_t> history_cursor_at(double fraction, uint64_t from, uint64_t to);
