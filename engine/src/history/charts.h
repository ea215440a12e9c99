#pragma once
// The chart pieces the History page and the live charts share: series slots and choice, short
// names, the legend layout, the text width estimate and the stacked chart's scale and plot area.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ui_rows.h"
#include "history/chart_drawing.h"

// 0 processor, 1 memory, 2 disk, 3 GPU, 4 network. Processor, memory and GPU figures are shares
// 0..1, disk and network bytes per second.
enum class ChartMetric : uint8_t { Processor = 0, Memory = 1, Disk = 2, Gpu = 3, Network = 4 };

// One band of a stacked chart: one value per slot, NaN where the slot has none.
struct ChartSeries {
    std::string name;
    std::string short_name;
    std::vector<float> values;
    uint32_t colour = 0;  // 1..4 the drawn apps, 5 "Everything else"
};

// Estimated width in UI pixels of text at a font size, from a fixed table of character widths.
float estimate_text_width(std::string_view text, float font_size);

// What a stacked chart reports: scale labels (bottom first), plot area and the scale's top
// value, and its picture when one was asked for and the size allows it.
struct StackedChart {
    std::vector<ChartTick> ticks;
    std::optional<ChartDrawing> drawing;
    float plot_left = 0;
    float plot_top = 6;
    float plot_width = 0;
    float plot_height = 0;
    double scale_top = 0;
};

// The scale, ticks and plot area for the series at a chart size (UI pixels).
StackedChart render_stacked_chart(const std::vector<ChartSeries>& series, ChartMetric metric, float width,
                                  float height);

// The same with its picture at the window's scale: grid lines in pixels, then each run of slots
// where every series has a value as stacked bands with their upper edges. `slot_count` is the
// number of x positions; the newest value sits on the plot's right edge. No picture when the
// plot is 1 pixel or less or the pixel size is outside 8..8192 by 8..4096.
StackedChart render_stacked_chart(const std::vector<ChartSeries>& series, ChartMetric metric, float width,
                                  float height, float scale, const ChartPalette& palette, size_t slot_count);

// The four drawn apps: an app keeps its slot while it stays chosen; slot s gives colour s + 1.
class SeriesSlots {
public:
    // Keeps the first four wanted keys: slots whose key is gone are emptied, new keys take the
    // lowest free slot. An empty list empties every slot.
    void assign(const std::vector<std::string>& wanted);
    bool contains(std::string_view key) const;
    // The occupied slots in slot order.
    std::vector<std::pair<uint32_t, std::string_view>> filled() const;
    bool operator==(const SeriesSlots&) const = default;

private:
    std::array<std::optional<std::string>, 4> slots_;
};

struct ChartCandidate {
    std::string key;
    double value = 0;
};

// At most four keys, most first: the candidates above the threshold, an app already drawn
// scoring a quarter more.
std::vector<std::string> pick_chart_series(const std::vector<ChartCandidate>& candidates, const SeriesSlots& slots,
                                           double threshold);

// A name shortened for bands and legends: maker words dropped, at most 16 characters by words.
std::string short_series_name(std::string_view name);

struct LegendEntry {
    std::string short_name;
    uint32_t colour = 0;
    std::string value_text;
};

struct LegendLayout {
    std::vector<LegendRow> rows;
    float height = 0;
};

// How wide a legend text draws at 13 px: a name in the regular weight, a figure (`strong`) in
// semibold. The window measures with the font it draws with; the estimate stands in elsewhere.
using LegendTextWidth = std::function<float(std::string_view text, bool strong)>;
float estimated_legend_text_width(std::string_view text, bool strong);

// Places the entries left to right in rows 22 pixels high within the available width.
LegendLayout layout_legend(const std::vector<LegendEntry>& entries, float available_width,
                           const LegendTextWidth& text_width = estimated_legend_text_width);

// The sentence under a live chart naming the apps that use the metric most (most first).
std::string chart_summary_sentence(ChartMetric metric, const std::vector<std::string>& names, bool has_figures);
