#pragma once
// The History view between the View and the window: the recorder's close at shutdown, the
// "history" loader and its continuation, the page written to HistoryPageData and the main
// window, and the view's callbacks.

#include <memory>
#include <string>

#include "history/recorder.h"
#include "processes/sampler.h"

class UiGlobalsHolder;
class UiThread;
struct SharedHistoryRecorder;
struct View;

// At shutdown: writes the unfinished periods and flushes every file.
void close_history_recorder(View& view);

// Starts a load of the chosen span on a "history" thread; its result comes back as a
// continuation that waits for a busy View.
void start_history_loader(View& view);

// The whole page from the last load.
void build_history(View& view);
// The moment only (cursor, markers, shares, sentence and the apps then), after a cursor move.
void build_history_moment(View& view);

// The per-sample step while the page shows: a reload when the last one is old, else a rebuild
// when the chart's pixel size changed; then the header.
void refresh_history_page(View& view);

// The header under the page while it shows (after the start-with-Windows switch changed).
void refresh_history_header(View& view);

// keep_days changed: the recorder keeps what it says, the chooser offers its spans (a kept-days
// span no longer offered becomes the week) and the selection goes.
void history_keep_days_changed(View& view);

// The user chose a span, placed the cursor, chose an app or the whole PC.
void history_span_chosen(View& view, int index);
void history_cursor_moved(View& view, double position);
void history_item_chosen(View& view, const std::string& key);
void history_selection_cleared(View& view);

// Takes the start span, app and position, writes the chooser and connects the view's callbacks.
void connect_history_view(UiThread& ui, UiGlobalsHolder& globals);
