#pragma once
// The History page's records: what a build reads, what the caller keeps between builds, and the
// page as the window shows it.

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
