#pragma once
// What the per-sample refresh gives the notification-area icon and the load sentence: the load
// series, the tooltip, the graph's colour and points, and how often the working set may be
// trimmed.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The mean of the last up to three load fractions (oldest first) as a whole percent, clamped
// to 0..100, halves rounded up; none for an empty list, 0 for a mean that is not a number.
std::optional<uint32_t> recent_load_percent(std::span<const double> values);

// Whether the working set may be trimmed now: never twice within 10 seconds.
bool memory_trim_due(std::optional<std::chrono::steady_clock::time_point> last_trim,
                     std::chrono::steady_clock::time_point now);

// The last minute of processor and memory load that the icon draws and the tooltip averages:
// shares 0..1, oldest first, at most 60 each.
struct TraySeries {
    std::deque<double> processor;
    std::deque<double> memory;
};

// Appends one sample's shares; not-a-number counts as 0, the rest is clamped to 0..1, and a
// zero memory total gives a memory share of 0.
void push_tray_series(TraySeries& series, double processor_share, uint64_t memory_used, uint64_t memory_total);

// What the tooltip says, as the per-sample refresh knows it.
struct TrayTooltipFacts {
    std::optional<uint32_t> processor_percent;  // recent_load_percent of the processor series
    std::string busiest_name;                   // the busiest line's short name; may be empty
    double busiest_share = 0;
    std::optional<uint32_t> memory_percent;
    std::optional<uint64_t> memory_total;  // bytes, when known
    uint64_t memory_used = 0;
    std::optional<double> gpu_load;  // 0..1, when valid
    double disk_bytes_per_second = 0;
    std::optional<double> processor_celsius;  // only while the live readings are fresh
    std::optional<double> gpu_celsius;
};

// The tooltip's lines joined by "\n": "Varnoke", the processor with the busiest program, memory,
// GPU and disk, temperatures; the last lines dropped until it fits Windows' 127 units.
std::string tray_tooltip(const TrayTooltipFacts& facts);

// The main window's load sentence: "Reading what is running." before the first rates, else a
// processor phrase and a memory phrase. The share is read in single precision, as the
// snapshot's percent texts are.
std::string load_sentence_text(bool has_rates, float processor_share, uint64_t memory_used, uint64_t memory_total);

// The icon's graph, drawn by the window for an icon of edge n (8..256): its colour by the
// processor mean (RGB) and the points of its line, oldest first.
struct TrayColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const TrayColour&) const = default;
};
TrayColour tray_graph_colour(std::optional<uint32_t> processor_percent);

struct TrayPoint {
    double x = 0, y = 0;
    bool operator==(const TrayPoint&) const = default;
};
std::vector<TrayPoint> tray_graph_points(const std::deque<double>& processor, int n);
