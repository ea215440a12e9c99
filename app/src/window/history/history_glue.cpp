/*
 * Ties the History page's state to the window. Loads of the chosen span run on a detached
 * "history" thread, and each result comes back to the UI thread, where take_history_load either
 * restarts for a newer span or keeps it and builds the page. The thread holds the recorder's lock
 * only to read its folder, reads the files unlocked, and posts through the worker gate. Window
 * handlers run through UiThread::with_view, change HistoryViewState, then rebuild the whole page
 * or only the cursor's moment into HistoryPageData and MainWindow.
 */
#include "window/history/history_glue.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/times.h"
#include "base/unicode.h"
#include "base/when_text.h"
#include "history/sampling.h"
#include "history/upkeep.h"
#include "settings/settings_page.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/localtime.h"
#include "sys/threads.h"
#include "window/history/history_page_data.h"
#include "window/shared/chart_images.h"
#include "window/shared/chart_inputs.h"
#include "window/shared/chart_painter.h"
#include "window/shared/glue_basics.h"
#include "window/shared/history_recording.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shared/ui_global.h"
#include "window/shared/ui_thread.h"

namespace {

QString publish(HistoryAccess view, const QString& name, const std::optional<ChartDrawing>& drawing) {
    // Publishes one drawing, or a null pointer when there is none, and returns the single string
    // the store gives back; it becomes a tile's chart field or the chart_image property.
    return view.images->publish_drawings({{name, drawing ? &*drawing : nullptr}}).front();
}

std::vector<HistoryAction> logged_actions(const ActionLog& log) {
    std::vector<HistoryAction> actions;
    actions.reserve(log.entries.size());
    for (const LogEntry& entry : log.entries) actions.push_back({entry.text, entry.when, entry.rule != 0});
    return actions;
}

HistoryPageInput page_input(HistoryAccess view) {
    const HistoryViewState& state = view.history;
    MainWindow& main = *view.main;
    HistoryPageInput in;
    in.loaded = state.loaded;
    in.from = state.from;
    in.to = state.to;
    in.range = state.loaded_span;
    in.keep_days = view.settings.keep_days;
    in.selected_key = state.selected_key;
    in.cursor = state.cursor;
    in.metric = view.chart_metric;
    in.chart_width = static_cast<float>(main.history_chart_width());
    in.chart_height = static_cast<float>(main.history_chart_height());
    in.scale = chart_scale(view.globals);
    in.palette = chart_palette(*view.theme);
    in.actions = logged_actions(view.action_log);
    in.stats = history_recorder_stats(view.history_recorder);
    in.earliest = state.earliest;
    in.clock = system_local_clock();
    in.legend_text_width = window_legend_text_width();
    // has_icon reaches the View's own map through this pointer, so the input must not outlive that
    // View.
    const std::map<std::string, std::string>* icons = &view.program_icons;
    in.has_icon = [icons](std::string_view lower_path) { return icons->count(std::string(lower_path)) > 0; };
    return in;
}

std::pair<int32_t, int32_t> chart_pixel_size(HistoryAccess view) {
    const MainWindow& main = *view.main;
    const double scale = chart_scale(view.globals);
    // Negative sizes count as 0, and the product is rounded: 300.4 at scale 1.5 gives 450.6,
    // stored as 451.
    return {static_cast<int32_t>(std::lround(std::max(main.history_chart_width(), 0.0) * scale)),
            static_cast<int32_t>(std::lround(std::max(main.history_chart_height(), 0.0) * scale))};
}

// What the cursor changes: written after a whole build and after each cursor move.
void write_moment(HistoryAccess view, const HistoryPage& page) {
    MainWindow& main = *view.main;
    HistoryPageData& data = *view.data;
    main.set_history_cursor_position(page.history_cursor_position);
    main.set_history_cursor_text(qtext(page.history_cursor_text));
    main.history_rows().rewrite(page.history_rows);
    data.cursor_markers().rewrite(page.cursor_markers);
    // Shares and readout are written only while a moment shows, so hiding it leaves their last
    // values in place.
    if (page.moment_shown) {
        data.moment_shares().rewrite(page.moment_shares);
        data.set_moment_readout(qtext(page.moment_readout));
    }
    data.set_moment_shown(page.moment_shown);
    data.set_moment_sentence(qtext(page.moment_sentence));
}

void write_page(HistoryAccess view, HistoryPage& page) {
    MainWindow& main = *view.main;
    HistoryPageData& data = *view.data;
    // Tile images are paired with tiles by index, up to the shorter list. They are published as
    // history-tile-0, history-tile-1 and so on before the rows are written, so each row carries
    // its image's name.
    for (size_t m = 0; m < page.tiles.size() && m < page.tile_pictures.size(); ++m)
        page.tiles[m].chart =
            publish(view, QStringLiteral("history-tile-%1").arg(m), page.tile_pictures[m]).toStdString();
    data.tiles().rewrite(page.tiles);
    data.legend_entries().rewrite(page.legend_entries);
    data.set_legend_height(page.legend_height);
    data.value_axis_labels().rewrite(page.value_axis_labels);
    data.time_axis_labels().rewrite(page.time_axis_labels);
    data.event_labels().rewrite(page.event_labels);
    data.set_chart_image(publish(view, QStringLiteral("history-chart"), page.chart_image));
    data.set_axis_label_width(page.axis_label_width);
    data.set_plot_width(page.plot_width);
    data.set_plot_bottom(page.plot_bottom);
    data.set_has_selection(page.has_selection);
    main.set_history_header(qtext(page.history_header));
    main.set_history_empty_note(qtext(page.history_empty_note));
    // The moment comes last, written exactly as a cursor move writes it.
    write_moment(view, page);
}

void write_span(HistoryAccess view) {
    if (window_live(view.globals)) view.main->set_history_span(static_cast<int>(view.history.span));
}

void history_load_arrived(HistoryAccess view, HistoryLoadResult result) {
    // take_history_load has already cleared loading, so on Restart the loader starts again for the
    // span chosen meanwhile.
    if (take_history_load(view.history, std::move(result), monotonic_seconds()) == HistoryArrival::Restart) {
        start_history_loader(view);
        return;
    }
    build_history(view);
}

}  // namespace

void close_history_recorder(HistoryAccess view) {
    if (!view.history_recorder) return;
    SharedHistoryRecorder& shared = *view.history_recorder;
    // The lock keeps the close from overlapping a loader's locked read. An unusable recorder is
    // left alone.
    std::lock_guard hold(shared.lock);
    if (shared.usable) close_history(shared.recorder);
}

void start_history_loader(HistoryAccess view) {
    // One load at a time: a span chosen meanwhile is loaded when this one arrives.
    if (!view.history_recorder || view.history.loading) return;
    // Span and length are fixed here on the UI thread; a later change of span or keep_days affects
    // only the next load.
    const std::shared_ptr<SharedHistoryRecorder> shared = view.history_recorder;
    const std::shared_ptr<WorkerGate> gate = view.workers;
    const HistoryRange range = view.history.span;
    const uint64_t span = history_range_span(range, view.settings.keep_days);
    Result<NamedThread> thread = start_named_thread("history", default_thread_stack, [shared, gate, range, span] {
        std::string folder;
        {
            // Only the folder is read under the recorder's lock, so the recorder is not held
            // during the file read that follows.
            std::lock_guard hold(shared->lock);
            if (!shared->usable) return;
            folder = history_load_locked_part(shared->recorder);
        }
        HistoryLoadResult result = history_load_unlocked_part(folder, range, span, unix_seconds_now());
        // With no UI left in the gate, the result is dropped.
        std::lock_guard hold(gate->lock);
        if (!gate->ui) return;
        gate->ui->post_to_ui([result = std::move(result)](HistoryAccess view) mutable {
            history_load_arrived(view, std::move(result));
        });
    });
    // If the thread could not start, loading stays false, so a later refresh or span choice tries
    // again.
    if (!thread) return;
    thread->detach();
    view.history.loading = true;
}

void build_history(HistoryAccess view) {
    HistoryViewState& state = view.history;
    if (!window_live(view.globals) || !state.loaded) return;
    const HistoryPageInput input = page_input(view);
    // Slots go in from the live charts and are copied back, so both charts keep the same series
    // slots even when the build changes them.
    state.kept.series_slots = view.live_charts.series_slots;
    HistoryPage page = build_history_page(input, state.kept);
    view.live_charts.series_slots = state.kept.series_slots;
    if (state.kept.slots_changed) view.live_charts.drawn_scheme = 2;
    if (state.kept.selection_dropped) state.selected_key.reset();
    // The size built at is remembered, so refresh_history_page rebuilds only when it changes.
    std::tie(state.pixel_width, state.pixel_height) = chart_pixel_size(view);
    write_page(view, page);
}

void build_history_moment(HistoryAccess view) {
    const HistoryViewState& state = view.history;
    if (!window_live(view.globals) || !state.loaded) return;
    HistoryPage page;
    // Only the chart step runs, into an empty page. Tiles, legend and axes stay as the last full
    // build left them.
    build_history_chart(page_input(view), state.kept, page);
    write_moment(view, page);
}

void refresh_history_page(HistoryAccess view) {
    if (!window_live(view.globals)) return;
    update_window_height(view.globals, *view.main);
    // A due reload returns before the resize check and the header. loaded_at stays unset while a
    // load runs, so every refresh returns here until the load arrives and builds the page.
    if (history_reload_due(view.history, monotonic_seconds())) {
        start_history_loader(view);
        return;
    }
    if (chart_pixel_size(view) != std::pair{view.history.pixel_width, view.history.pixel_height}) build_history(view);
    refresh_history_header(view);
}

void history_keep_days_changed(HistoryAccess view) {
    const uint64_t keep_days = view.settings.keep_days;
    if (view.history_recorder) {
        std::lock_guard hold(view.history_recorder->lock);
        // The new limit is set under the same lock the loader threads take.
        set_history_keep_days(view.history_recorder->recorder, keep_days);
    }
    if (window_live(view.globals)) view.main->history_spans().replace(history_span_choices(keep_days));
    // Index 2 is the week. A kept-days span that now has 7 days or fewer moves to it and reloads
    // through history_span_chosen.
    if (keep_days < 8 && view.history.span == HistoryRange::KeptDays) history_span_chosen(view, 2);
}

void refresh_history_header(HistoryAccess view) {
    if (!window_live(view.globals) || view.current_page != PageId::History) return;
    view.main->set_history_header(
        qtext(history_header_text(history_recorder_stats(view.history_recorder), view.history.earliest, system_local_clock())));
}

void history_span_chosen(HistoryAccess view, int index) {
    // Clearing loaded_at makes a reload due. If a load is already running, the loader call
    // returns, and take_history_load restarts for this span when that load arrives.
    choose_history_span(view.history, index);
    write_span(view);
    start_history_loader(view);
}

void history_cursor_moved(HistoryAccess view, double position) {
    place_history_cursor(view.history, position);
    build_history_moment(view);
}

void history_item_chosen(HistoryAccess view, const std::string& key) {
    view.history.selected_key = toggle_history_selection(view.history.selected_key, key);
    build_history(view);
}

void history_selection_cleared(HistoryAccess view) {
    view.history.selected_key.reset();
    build_history(view);
}

void connect_history_view(UiThread& ui, HistoryGlobals globals) {
    MainWindow& w = globals.main;
    ui.with_view([&](HistoryAccess view) {
        HistoryViewState& state = view.history;
        state.span = history_start_span(view.start.history_range, view.settings.keep_days);
        // The name is lower-cased here to match take_history_load's comparison; name and position
        // wait in the state for the first load.
        if (view.start.history_app) state.pending_app = unicode_lower(*view.start.history_app);
        state.pending_position = view.start.scrub;
        w.history_spans().replace(history_span_choices(view.settings.keep_days));
        write_span(view);
    });
    UiThread* thread = &ui;
    // A dropped span choice puts back the span that holds.
    QObject::connect(&w, &MainWindow::history_span_chosen, &w, [thread](int index) {
        if (!thread->with_view([index](HistoryAccess v) { history_span_chosen(v, index); }))
            thread->post_to_ui(write_span);
    });
    QObject::connect(&w, &MainWindow::history_cursor_moved, &w, [thread](double position) {
        // A cursor move or item choice whose with_view fails is not retried.
        thread->with_view([position](HistoryAccess v) { history_cursor_moved(v, position); });
    });
    QObject::connect(&w, &MainWindow::history_item_chosen, &w, [thread](const QString& key) {
        thread->with_view([key = key.toStdString()](HistoryAccess v) { history_item_chosen(v, key); });
    });
    QObject::connect(&w, &MainWindow::history_selection_cleared, &w,
                     [thread] { thread->with_view(history_selection_cleared); });
    // The chart's colours follow the scheme while the page shows.
    QObject::connect(&globals.theme, &ThemeData::darkChanged, &w, [thread] {
        const auto rebuild = [](HistoryAccess v) {
            if (v.current_page == PageId::History) build_history(v);
        };
        // A theme change that cannot run now is posted for later, so the chart's colours do not
        // fall behind.
        if (!thread->with_view(rebuild)) thread->post_to_ui(rebuild);
    });
}
