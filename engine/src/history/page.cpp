// The History page built whole from its steps (see page.h).
#include "history/page.h"

#include <algorithm>
#include <limits>

#include "base/numbers.h"
#include "history/chart_drawing.h"
#include "history/span_figures.h"

// Returns an empty page, with kept untouched, when no history is loaded. Otherwise every step
// reads the same span from..to, and the chart state is stored in kept before build_history_chart
// runs.
HistoryPage build_history_page(const HistoryPageInput& input, HistoryPageKept& kept) {
    HistoryPage page;
    if (!input.loaded) return page;
    const LoadedHistory& loaded = *input.loaded;
    const uint64_t from = input.from, to = input.to;

    const std::optional<uint32_t> selected = find_history_app(loaded, input.selected_key);
    // A key that no loaded app carries is dropped. selected is already none for the rest of the
    // page, the copy handed to build_history_chart loses the key too, and selection_dropped tells
    // the caller.
    kept.selection_dropped = input.selected_key && !selected;
    HistoryPageInput effective_input = input;
    if (kept.selection_dropped) effective_input.selected_key.reset();

    // A point counts when its end, time plus seconds, lies after from. The add saturates, so a
    // huge length cannot wrap to a small end. A point at 100 lasting 60 ends at 160 and counts for
    // from 150.
    const bool any = std::any_of(loaded.points.begin(), loaded.points.end(),
                                 [&](const HistoryPoint& p) { return saturating_add(p.time, p.seconds) > from; });
    if (!any)
        page.history_empty_note = "No history yet. Varnoke keeps it while it runs: open, minimised or in the "
                                  "notification area. Leave it running and look again in a while.";
    page.has_selection = selected.has_value();

    page.tiles = history_tiles(loaded, from, to);
    const std::array<std::vector<float>, 5> tile_series = history_tile_series(loaded, from, to);
    for (size_t m = 0; m < tile_series.size(); ++m) {
        const bool chosen = m == metric_index(input.metric);
        const PaintColour line = palette_colour(input.palette, chosen ? 9 : 10);
        const PaintColour halo = palette_colour(input.palette, 6);
        // Scale is held at 0.5 or more, and colours are packed with red in the low byte, then
        // green, then blue. The chosen metric's tile draws in palette colour 9 at full strength,
        // the others in colour 10 at 0.8.
        page.tile_pictures[m] = render_mini_graph(
            tile_series[m], tile_series[m].size(), std::max(input.scale, 0.5f),
            line.red | (uint32_t{line.green} << 8) | (uint32_t{line.blue} << 16), chosen ? 1.0f : 0.8f,
            halo.red | (uint32_t{halo.green} << 8) | (uint32_t{halo.blue} << 16), 0);
    }
    const std::vector<AppShare> ranking = rank_history_apps(loaded, from, to, input.metric);
    // Network draws only Down and Up, so no apps are chosen, series_slots stays as it was and
    // slots_changed is cleared.
    std::vector<ChosenSeries> chosen =
        input.metric == ChartMetric::Network ? std::vector<ChosenSeries>{}
                                             : choose_history_series(loaded, from, to, input.metric, selected, ranking, kept);
    if (input.metric == ChartMetric::Network) kept.slots_changed = false;

    const uint32_t buckets = history_bucket_count(input.chart_width, input.scale);
    std::vector<ChartSeries> series = history_chart_series(loaded, from, to, input.metric, chosen, buckets);
    const StackedChart chart = render_stacked_chart(series, input.metric, input.chart_width, input.chart_height,
                                                    input.scale, input.palette, buckets);
    page.chart_image = chart.drawing;
    page.axis_label_width = chart.plot_left;
    page.plot_width = chart.plot_width;
    page.plot_bottom = chart.plot_top + chart.plot_height;
    page.value_axis_labels = chart.ticks;

    page.time_axis_labels = history_time_labels(from, to, input.range, chart.plot_left, chart.plot_width, input.clock);
    const LegendLayout legend = layout_legend(history_legend_entries(loaded, from, to, series, input.metric, chosen, ranking),
                                             input.chart_width, input.legend_text_width);
    page.legend_entries = legend.rows;
    page.legend_height = legend.height;
    page.event_labels = history_event_labels(loaded, from, to, input.actions, chosen, chart.plot_width);
    std::string summary = history_summary_sentence(loaded, from, to, input.range, input.keep_days, input.metric,
                                                   selected, ranking, chosen);

    // The chosen and chart series are moved only after the legend, event labels and summary have
    // read them.
    kept.chosen = std::move(chosen);
    kept.series = std::move(series);
    kept.summary = std::move(summary);
    kept.plot = {chart.plot_left, chart.plot_top, chart.plot_width, chart.plot_height};
    kept.scale_max = chart.scale_top;
    build_history_chart(effective_input, kept, page);
    page.history_header = history_header_text(input.stats, input.earliest, input.clock);
    return page;
}

std::optional<std::string> toggle_history_selection(const std::optional<std::string>& selected,
                                                    const std::optional<std::string>& key) {
    // Picking the selected key again gives none, and any other key, or none, replaces it. With a
    // selected, picking a gives none and picking b gives b.
    if (selected && key && *selected == *key) return std::nullopt;
    return key;
}

std::optional<uint64_t> history_cursor_at(double fraction, uint64_t from, uint64_t to) {
    // This is also true for NaN, so an unreadable fraction gives no cursor. Below the cut the
    // moment is from plus the fraction of the span, with a span of 0 when to is not after from.
    // For from 1000, to 2000 and fraction 0.5 it gives 1500.
    if (!(fraction < 0.995)) return std::nullopt;
    const double at = static_cast<double>(from) + fraction * static_cast<double>(to > from ? to - from : 0);
    if (!(at > 0)) return 0;
    // The literal rounds to 2^64 as a double, so any position the cast could not hold becomes the
    // largest value. Positions at or below 0 were already turned into 0 above.
    if (at >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(at);
}
