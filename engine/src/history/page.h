#pragma once
// The History page model as plain functions: a loaded history, the span and the page's choices go
// in; the page's rows and texts come out, with what the caller keeps for the next build (the
// series slots, the chosen series, the chart's series, summary, plot area and scale).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day_and_time.h"
#include "base/ui_rows.h"
#include "history/charts.h"
#include "history/loader.h"
#include "history/recorder.h"

// An app drawn as its own series: colour 1..4 (its slot plus 1), its index in the loaded apps.
struct ChosenSeries {
    uint32_t colour = 0;
    uint32_t app = 0;
    std::string name;
    bool operator==(const ChosenSeries&) const = default;
};

// An app's average over the span in the metric's unit.
struct AppShare {
    uint32_t app = 0;
    double value = 0;
    bool operator==(const AppShare&) const = default;
};

// An action-log entry as the event labels read it.
struct HistoryAction {
    std::string text;
    uint64_t when = 0;  // Windows file time
    bool by_rule = false;
};

// Everything a build reads.
struct HistoryPageInput {
    std::shared_ptr<const LoadedHistory> loaded;
    uint64_t from = 0;
    uint64_t to = 0;
    HistoryRange range = HistoryRange::Hour;
    uint64_t keep_days = 7;
    std::optional<std::string> selected_key;
    std::optional<uint64_t> cursor;  // the chosen moment; none shows the present
    ChartMetric metric = ChartMetric::Processor;
    float chart_width = 0;  // laid-out size in UI pixels
    float chart_height = 0;
    float scale = 1;  // the window's scale factor
    ChartPalette palette{};
    std::vector<HistoryAction> actions;
    HistoryStats stats;
    std::optional<uint64_t> earliest;
    LocalClock clock;  // local time and today's date
    // Whether an icon is held for a lower-cased program path.
    std::function<bool(std::string_view lower_path)> has_icon;
    LegendTextWidth legend_text_width = estimated_legend_text_width;
};

// What the caller keeps between builds and hands back in.
struct HistoryPageKept {
    SeriesSlots series_slots;
    bool slots_changed = false;  // the live charts redraw their cached picture
    std::vector<ChosenSeries> chosen;
    std::vector<ChartSeries> series;
    std::string summary;
    std::array<float, 4> plot{};  // left, top, width, height
    double scale_max = 0;
    bool selection_dropped = false;  // the selected key named no loaded app and was cleared
};

// The page as the window shows it.
struct HistoryPage {
    std::string history_header;
    std::string history_empty_note;
    std::vector<HistoryRow> history_rows;
    float history_cursor_position = 1;
    std::string history_cursor_text;

    std::vector<ChartCardRow> tiles;
    std::array<std::optional<ChartDrawing>, 5> tile_pictures;  // none when the size is refused
    std::vector<LegendRow> legend_entries;
    float legend_height = 0;
    std::vector<ChartTick> value_axis_labels;
    std::vector<TimeLabel> time_axis_labels;
    std::vector<CursorMarker> cursor_markers;
    // Filled only when moment_shown; otherwise the window keeps what it showed.
    std::vector<MomentShare> moment_shares;
    std::vector<MarkerLabel> event_labels;
    std::optional<ChartDrawing> chart_image;  // none when the size allows no picture
    float axis_label_width = 0;
    float plot_width = 0;
    float plot_bottom = 0;
    bool has_selection = false;
    bool moment_shown = false;
    std::string moment_readout;  // filled only when moment_shown
    std::string moment_sentence;
};

// The whole page. kept.series_slots is read and updated; the rest of kept is replaced.
HistoryPage build_history_page(const HistoryPageInput& input, HistoryPageKept& kept);

// The chart detail at the moment (cursor, markers, shares, sentence and the apps then), from
// what the last build kept; the cursor callbacks call it alone.
void build_history_chart(const HistoryPageInput& input, const HistoryPageKept& kept, HistoryPage& page);

// The selected key after the user picks key (or clears with none): picking the selected app again
// clears it.
std::optional<std::string> toggle_history_selection(const std::optional<std::string>& selected,
                                                    const std::optional<std::string>& key);

// The cursor for a fraction of the span's width: none from 0.995 on (the present).
std::optional<uint64_t> history_cursor_at(double fraction, uint64_t from, uint64_t to);

// ---- The steps, for the tests and the report ----

std::string history_header_text(const HistoryStats& stats, std::optional<uint64_t> earliest, const LocalClock& clock);

std::vector<ChartCardRow> history_tiles(const LoadedHistory& loaded, uint64_t from, uint64_t to);

// The tiles' sparkline values: each metric's mean in each of 60 equal slots of the span, slots
// without a value left out; disk and network scaled to their largest value (at least 1 MB/s and
// 256 KB/s), the shares as they are.
std::array<std::vector<float>, 5> history_tile_series(const LoadedHistory& loaded, uint64_t from, uint64_t to);

// The apps by their average over the span, highest first, equal values by index.
std::vector<AppShare> rank_history_apps(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric);

// The chart's buckets: the chart's pixel width over 6, at least 2.
uint32_t history_bucket_count(float chart_width, float scale);

std::vector<ChartSeries> history_chart_series(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              ChartMetric metric, const std::vector<ChosenSeries>& chosen,
                                              uint32_t buckets);

std::vector<TimeLabel> history_time_labels(uint64_t from, uint64_t to, HistoryRange range, float plot_left,
                                           float plot_width, const LocalClock& clock);

std::vector<MarkerLabel> history_event_labels(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              const std::vector<HistoryAction>& actions,
                                              const std::vector<ChosenSeries>& chosen, float plot_width);

std::string history_span_phrase(HistoryRange range, uint64_t keep_days);
std::string history_peak_phrase(std::string_view lead, ChartMetric metric, const std::vector<std::string>& names);
std::string history_summary_sentence(const LoadedHistory& loaded, uint64_t from, uint64_t to, HistoryRange range,
                                     uint64_t keep_days, ChartMetric metric, std::optional<uint32_t> selected,
                                     const std::vector<AppShare>& ranking, const std::vector<ChosenSeries>& chosen);

// One app's figures at the chosen moment.
HistoryRow history_row(const HistoryApp& app, const AppPoint& figures, bool selected,
                       const std::function<bool(std::string_view lower_path)>& has_icon);

// The apps present at point k, with their figures then, by app index.
std::vector<AppPoint> history_moment_figures(const LoadedHistory& loaded, size_t k);
