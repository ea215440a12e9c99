// The span's figures of a loaded history (see span_figures.h).
#include "history/span_figures.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/sizes.h"

uint64_t point_seconds(const HistoryPoint& p) { return std::max<uint64_t>(p.seconds, 1); }

bool point_overlaps(const HistoryPoint& p, uint64_t from, uint64_t to) {
    return p.time < to && saturating_add(p.time, point_seconds(p)) > from;
}

double clean_figure(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

std::optional<double> point_value(const HistoryPoint& p, ChartMetric metric) {
    switch (metric) {
        case ChartMetric::Processor: return p.cpu;
        case ChartMetric::Memory:
            if (p.memory_total == 0) return std::nullopt;
            return static_cast<double>(p.memory_used) / static_cast<double>(p.memory_total);
        case ChartMetric::Disk: return p.disk;
        case ChartMetric::Gpu:
            if (!p.gpu) return std::nullopt;
            return *p.gpu;
        case ChartMetric::Network:
            if (!p.net) return std::nullopt;
            return p.net_down + p.net_up;
    }
    return std::nullopt;
}

double app_figure(const AppPoint& a, ChartMetric metric) {
    switch (metric) {
        case ChartMetric::Processor: return a.cpu;
        case ChartMetric::Disk: return a.disk;
        case ChartMetric::Gpu: return a.gpu.value_or(0.0f);
        default: return 0;
    }
}

std::string metric_text(ChartMetric metric, double value) {
    switch (metric) {
        case ChartMetric::Disk: return format_mb(static_cast<float>(value));
        case ChartMetric::Network: return format_kb_mb(static_cast<float>(value));
        default: return percent_text(static_cast<float>(value));
    }
}

std::optional<uint32_t> find_history_app(const LoadedHistory& loaded, const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    for (uint32_t i = 0; i < loaded.apps.size(); ++i)
        if (loaded.apps[i].key == *key) return i;
    return std::nullopt;
}
