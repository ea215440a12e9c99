#pragma once
// The Now view as plain functions over the live charts and the latest snapshot: the five metric
// tiles, the busy word, the chart of the chosen metric (drawn again only when something it shows
// changed) and the memory view.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_rows.h"
#include "history/chart_drawing.h"
#include "history/live_charts.h"
#include "sys/env.h"
#include "sys/memory_info.h"

// The tiles' texts (title, value, caption; the picture names are the window's) and pictures.
struct NowTiles {
    std::vector<ChartCardRow> rows;
    std::array<std::optional<ChartDrawing>, 5> pictures;
};

NowTiles now_tiles(const LiveCharts& charts, const Snapshot& snapshot, ChartMetric chosen, float scale,
                   const ChartPalette& palette, bool elevated);

// The mean of the newest three processor values (0 with none).
float recent_processor_load(const LiveCharts& charts);

// Memory in use over total memory (0 when the total is 0).
float memory_fraction(const Snapshot& snapshot);

struct BusyIndicator {
    std::string caption;  // "Calm", "Busy", "Very busy"; empty before the first sample
    int32_t level = 1;
    bool operator==(const BusyIndicator&) const = default;
};

BusyIndicator busy_indicator(const LiveCharts& charts, const Snapshot& snapshot);

struct NowChartInput {
    ChartMetric metric = ChartMetric::Processor;
    float width = 0;  // UI pixels
    float height = 0;
    float scale = 1;  // the window's scale factor, at least 0.5
    ChartPalette palette{};
    bool elevated = false;
    LegendTextWidth legend_text_width = estimated_legend_text_width;
    OwnSystem system = own_system();  // who gives, or does not give, the figures
};

struct NowChart {
    std::string verdict;
    std::string verdict_note;
    std::string notice;  // the message over the plot
    std::vector<LegendRow> legend;
    float legend_height = 0;
    std::optional<ChartDrawing> drawing;
    float axis_label_width = 0;
    std::vector<ChartTick> value_labels;
    std::vector<TimeLabel> time_labels;
};

// The chart of the chosen metric; none when the last drawing still holds (same sample, metric,
// pixel size and colour scheme).
std::optional<NowChart> build_now_chart(LiveCharts& charts, const Snapshot& snapshot, const NowChartInput& input);

struct MemoryView {
    std::vector<MemorySegment> segments;
    std::vector<LegendRow> legend;
    float legend_height = 0;
    std::string verdict;
    std::vector<MemoryFact> facts;
    std::string advice;
};

// The memory view at width w. Chooses the drawn apps, so the chart's next build draws afresh.
// Linux lends programs more than it promised, so there the commit figures give no advice.
MemoryView build_memory_view(LiveCharts& charts, const Snapshot& snapshot, float width, const ChartPalette& palette,
                             const std::optional<CommitFigures>& promises,
                             const LegendTextWidth& legend_text_width = estimated_legend_text_width,
                             OwnSystem system = own_system());

// ---- The steps, for the tests ----

// "858 MB" up to just under 0.995 GiB, then "1.0 GB".
std::string memory_size_text(uint64_t bytes);

struct BarPlace {
    float x = 0;
    float width = 0;
    bool operator==(const BarPlace&) const = default;
};

// Places the parts of a bar w pixels wide: 2 pixels apart, each at least 3 wide when there is
// room, the last ending at w; a part of 0 takes no room.
std::vector<BarPlace> memory_bar_places(const std::vector<double>& values, float width);

// Whether dark text reads better than white on the colour.
bool wants_dark_label(PaintColour colour);

// Replaces each finite value by the mean of the finite values among it and the two before it.
std::vector<float> trailing_mean(const std::vector<float>& values);
