#pragma once
// The live charts' store: the last minute of the five whole-PC figures and of the apps that were
// recently among the busiest, and the series, memory entries and busy apps the Now view draws.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/charts.h"
#include "processes/snapshot.h"

// One app line's figures in one sample.
struct AppLoad {
    float cpu = 0;
    float disk = 0;  // bytes per second
    float gpu = 0;   // 0 when the line has no GPU figure
    bool operator==(const AppLoad&) const = default;
};

// Which figure of an AppLoad a computation reads.
enum class LoadComponent : uint8_t { Cpu = 0, Disk = 1, Gpu = 2 };

struct LiveApp {
    std::string key;
    std::string name;
    std::vector<AppLoad> history;  // oldest first, at most 60
    uint64_t last_seen = 0;        // generation when last among a metric's six busiest
};

constexpr size_t live_samples = 60;
constexpr size_t most_live_apps = 24;

struct LiveCharts {
    // One value per recorded sample each, oldest first, at most 60.
    std::vector<float> cpu;
    std::vector<float> memory;
    std::vector<float> disk;
    std::vector<float> gpu;
    std::vector<float> net_down;
    std::vector<float> net_up;
    SeriesSlots series_slots;  // kept by a reset
    std::unordered_map<std::string, LiveApp> apps;
    std::unordered_map<std::string, uint32_t> series_colours;  // the last series build's apps
    std::optional<double> last_sample_at;                     // monotonic seconds
    uint64_t generation = 0;
    // The last drawn live chart; drawn_scheme 2 means no drawing is valid.
    uint64_t drawn_generation = 0;
    int32_t drawn_metric = 0;
    int32_t drawn_width = 0;
    int32_t drawn_height = 0;
    uint8_t drawn_scheme = 2;
    bool gpu_reported = false;
    bool net_reported = false;
};

// Empties the store as at start; the series slots stay.
void reset_live_charts(LiveCharts& charts);

// Records one sample taken at `now` (monotonic seconds); a gap of 61 whole seconds or more
// since the last one empties the store first.
void record_live_sample(LiveCharts& charts, const Snapshot& snapshot, double now);

// The whole-PC values of a metric, oldest first; network adds download and upload.
std::vector<float> live_series_values(const LiveCharts& charts, ChartMetric metric);

// The live chart's series: the drawn apps in slot order, then "Everything else"; "Down" and
// "Up" for the network; none for memory. Chooses the drawn apps for processor, disk and GPU.
std::vector<ChartSeries> live_chart_series(LiveCharts& charts, ChartMetric metric);

struct MemoryEntry {
    std::string name;
    int32_t colour = 0;  // slot + 1
    uint64_t bytes = 0;
    bool operator==(const MemoryEntry&) const = default;
};

// The apps holding the most memory, in slot order; chooses the drawn apps.
std::vector<MemoryEntry> memory_chart_entries(LiveCharts& charts, const std::vector<AppGroup>& lines);

// The drawn apps whose mean over their newest five samples is above the floor, busiest first.
std::vector<std::string> active_chart_apps(const LiveCharts& charts, LoadComponent component, double floor);

// Keeps the drawn apps and their colours up to date without drawing: the chosen metric's series,
// or for memory the snapshot's memory entries.
void refresh_live_chart_series(LiveCharts& charts, ChartMetric metric, const Snapshot* snapshot);

// The mean of a component over the newest five samples of a history (0 when empty).
float recent_load_mean(const std::vector<AppLoad>& history, LoadComponent component);

// The sum of a component over a history divided by 60: a minute's mean with missing samples 0.
double series_minute_mean(const std::vector<AppLoad>& history, LoadComponent component);

