#pragma once
// The History page's state in the View and the plain rules its handlers and the loader's
// continuation follow: no Qt, so every tree tests them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "history/loader.h"
#include "history/page.h"

struct HistoryViewState {
    HistoryRange span = HistoryRange::Hour;  // the span chosen
    std::optional<std::string> selected_key;
    std::optional<uint64_t> cursor;          // the moment looked back at; none is the present
    bool loading = false;
    // The last load that arrived: its span, its time (monotonic seconds) and what it read.
    std::shared_ptr<const LoadedHistory> loaded;
    HistoryRange loaded_span = HistoryRange::Hour;
    std::optional<double> loaded_at;
    uint64_t from = 0;
    uint64_t to = 0;
    std::optional<uint64_t> earliest;
    // From the command line, applied to the first load that arrives: an app's lower-cased name
    // and a position along the span.
    std::optional<std::string> pending_app;
    std::optional<double> pending_position;
    HistoryPageKept kept;
    int32_t pixel_width = 0;  // the chart's pixel size at the last build
    int32_t pixel_height = 0;
};

// The span a chooser index stands for: below 0 or above 3 gives the first.
HistoryRange history_span_from_index(int index);

// The span the program starts on from --history-range (0 hour .. 3 month): the kept-days span
// is offered only when more than 7 days are kept, so it falls back to the week.
HistoryRange history_start_span(uint8_t range_option, uint64_t keep_days);

// A pointer position along the plot as the handler takes it: NaN as 1, then within 0..1.
double history_drag_position(double position);

// The user chose a span: the cursor and the last load's time go; a load follows, which keeps the
// selected app when it holds it.
void choose_history_span(HistoryViewState& state, int index);

// The user placed the cursor at a position along the span (from 0.995 on: the present).
void place_history_cursor(HistoryViewState& state, double position);

// A load for the page is due: none yet, or the last is older than 10 s, 60 s, 300 s or 300 s
// for the four spans.
bool history_reload_due(const HistoryViewState& state, double now);

enum class HistoryArrival { Restart, Show };

// A load arrived at now (monotonic seconds). A load for another span than the chosen one is
// dropped, and the pending choices wait for the next; otherwise the pending app and position
// are applied and the load kept.
HistoryArrival take_history_load(HistoryViewState& state, HistoryLoadResult result, double now);
