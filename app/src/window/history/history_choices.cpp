/*
 * Keeps the History page's state rules free of Qt: chooser indexes become spans, drag positions
 * are clamped, a stale load is detected, and an arrived load is folded into HistoryViewState.
 */
#include "window/history/history_choices.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"

HistoryRange history_span_from_index(int index) {
    // Only 0 to 3 are cast; -1 and 5 both give Hour.
    return index < 0 || index > 3 ? HistoryRange::Hour : static_cast<HistoryRange>(index);
}

HistoryRange history_start_span(uint8_t range_option, uint64_t keep_days) {
    const HistoryRange span = history_span_from_index(range_option);
    // With keep_days 7, a stored kept-days choice starts on the week instead.
    return span == HistoryRange::KeptDays && keep_days < 8 ? HistoryRange::Week : span;
}

double history_drag_position(double position) {
    if (std::isnan(position)) return 1;
    return std::clamp(position, 0.0, 1.0);
}

void choose_history_span(HistoryViewState& state, int index) {
    state.span = history_span_from_index(index);
    state.cursor.reset();
    state.loaded_at.reset();
}

void place_history_cursor(HistoryViewState& state, double position) {
    state.cursor = history_cursor_at(history_drag_position(position), state.from, state.to);
}

bool history_reload_due(const HistoryViewState& state, double now) {
    if (!state.loaded || !state.loaded_at) return true;
    static constexpr double fresh_for[] = {10, 60, 300, 300};
    const double age = now - *state.loaded_at;
    // The span's index, masked to 0..3, picks the freshness: index 1 loaded 30 s ago gives 30 <
    // 60, so no reload is due. A negative or NaN age fails the test and counts as due.
    return !(age >= 0 && age < fresh_for[static_cast<size_t>(state.span) & 3]);
}

HistoryArrival take_history_load(HistoryViewState& state, HistoryLoadResult result, double now) {
    // loading is cleared before the span check, so a Restart can start the next loader at once;
    // the pending app and position wait for the matching load.
    state.loading = false;
    if (result.range != state.span) return HistoryArrival::Restart;
    // The app asked for at start is looked for in the first load that read a history.
    if (state.pending_app && result.history) {
        for (const HistoryApp& app : result.history->apps) {
            if (unicode_lower(app.name) != *state.pending_app) continue;
            state.selected_key = app.key;
            break;
        }
        // The name is dropped even when no app matched, so it is looked for only once. A load
        // without a history keeps it waiting.
        state.pending_app.reset();
    }
    state.loaded = std::move(result.history);
    state.loaded_span = result.range;
    state.from = result.from;
    state.to = result.to;
    state.earliest = result.earliest;
    state.loaded_at = now;
    if (state.pending_position) place_history_cursor(state, *state.pending_position);
    state.pending_position.reset();
    return HistoryArrival::Show;
}
