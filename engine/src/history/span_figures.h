#pragma once
// A loaded history read over a span of time, for the History page's tiles, chart, list and
// sentences: each point's figure for a metric, an app's figure, averages weighed by the seconds
// a point stands for, the apps present and their memory, and a metric's figure as text.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "history/charts.h"
#include "history/loader.h"

inline constexpr const char* chart_metric_names[] = {"Processor", "Memory", "Disk", "GPU", "Network"};
inline constexpr const char* chart_metric_words[] = {"processor", "memory", "disk", "GPU", "network"};
// The chart's colour of "Everything else" (the apps' series have 1 to 4).
inline constexpr uint32_t everything_else_colour = 5;

inline size_t metric_index(ChartMetric metric) { return static_cast<size_t>(metric); }

// A point stands for at least one second.
uint64_t point_seconds(const HistoryPoint& p);

bool point_overlaps(const HistoryPoint& p, uint64_t from, uint64_t to);

// Not finite or negative counts as 0.
double clean_figure(double value);

// The average over the span of what `value` gives for each point (none to leave a point out),
// each point weighed by the seconds it stands for; none when no point gives a value.
template <class Value>
std::optional<double> span_average(const LoadedHistory& loaded, uint64_t from, uint64_t to, Value value) {
    double covered = 0, weighted = 0;
    for (const HistoryPoint& p : loaded.points) {
        if (!point_overlaps(p, from, to)) continue;
        const std::optional<double> v = value(p);
        if (!v) continue;
        const auto w = static_cast<double>(point_seconds(p));
        covered += w;
        weighted += clean_figure(*v) * w;
    }
    if (!(covered > 0)) return std::nullopt;
    return weighted / covered;
}

// The whole PC's figure for the metric in a point; none when the point has none.
std::optional<double> point_value(const HistoryPoint& p, ChartMetric metric);

// An app's figure in a point for processor, disk or GPU.
double app_figure(const AppPoint& a, ChartMetric metric);

// The present apps of a file and their last listed memory, walked point by point.
class PresentMemory {
public:
    void step(const HistoryPoint& p) {
        if (p.first_in_file) bytes_.clear();
        for (const uint32_t app : p.ended) bytes_.erase(app);
        for (const uint32_t app : p.started) bytes_.try_emplace(app, 0);
        for (const AppPoint& a : p.apps) bytes_[a.app] = a.memory;
    }
    const std::map<uint32_t, uint64_t>& bytes() const { return bytes_; }
    uint64_t of(uint32_t app) const {
        const auto found = bytes_.find(app);
        return found == bytes_.end() ? 0 : found->second;
    }

private:
    std::map<uint32_t, uint64_t> bytes_;
};

// A figure of the metric as the page writes it: MB/s for disk, KB/s or MB/s for network, else
// a percentage.
std::string metric_text(ChartMetric metric, double value);

// The index in the loaded apps of the app with this key.
std::optional<uint32_t> find_history_app(const LoadedHistory& loaded, const std::optional<std::string>& key);
