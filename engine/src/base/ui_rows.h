#pragma once
// Row records that the engine's page models hand to the window, one record per row of a list.
// Plain values: the window copies them into its models.

#include <cstdint>
#include <string>
#include <vector>

// ---- History page ----

// A tile of one metric over the span: its small chart (empty until drawn), caption and value.
struct ChartCardRow {
    std::string title;
    std::vector<uint8_t> chart;  // premultiplied RGBA, empty when there is none
    std::string detail;
    std::string value;
    bool operator==(const ChartCardRow&) const = default;
};

// One legend item under a chart, placed in UI pixels from the legend's top left.
struct LegendRow {
    std::string name;
    std::string detail;  // the value text
    int32_t category = 0;  // the colour number
    float label_width = 0;
    float width = 0;
    float x = 0;
    float y = 0;
    bool operator==(const LegendRow&) const = default;
};

// A value-axis label and its y in UI pixels from the chart's top.
struct ChartTick {
    std::string text;
    float y = 0;
    bool operator==(const ChartTick&) const = default;
};

// A time-axis label: placement 0 left, 1 centre, 2 right; x in the chart's coordinates.
struct TimeLabel {
    std::string text;
    int32_t placement = 0;
    float x = 0;
    bool operator==(const TimeLabel&) const = default;
};

// A marker on the top of one stacked series at the cursor.
struct CursorMarker {
    int32_t category = 0;
    float y = 0;
    bool operator==(const CursorMarker&) const = default;
};

// One series' share of the total at the chosen moment.
struct MomentShare {
    std::string name;
    std::string value;
    int32_t category = 0;
    bool operator==(const MomentShare&) const = default;
};

// A short label for a moment on the chart; offset from the plot's left edge.
struct MarkerLabel {
    std::string label;
    float offset = 0;
    bool operator==(const MarkerLabel&) const = default;
};

// One app at the chosen moment.
struct HistoryRow {
    int32_t kind = 0;  // colour number; 0 when the app is not drawn
    bool has_icon = false;
    bool idle = false;
    bool selected = false;
    std::string processor_text;
    std::string disk_text;
    std::string gpu_text;
    std::string icon;  // "image://icons/<lower-cased path>", empty for none
    std::string initial;
    std::string key;
    std::string memory_text;
    std::string name;
    std::string network_text;
    bool operator==(const HistoryRow&) const = default;
};
