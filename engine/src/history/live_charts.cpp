#include "history/live_charts.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "processes/row_order.h"

namespace {

float sanitised(double value) {
    const auto v = static_cast<float>(value);
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

template <typename T>
void push_ring(std::vector<T>& ring, T value) {
    if (ring.size() >= live_samples) ring.erase(ring.begin());
    ring.push_back(value);
}

float component_of(const AppLoad& load, LoadComponent component) {
    switch (component) {
        case LoadComponent::Cpu: return load.cpu;
        case LoadComponent::Disk: return load.disk;
        case LoadComponent::Gpu: return load.gpu;
    }
    return 0;
}

AppLoad load_of(const AppGroup& line) {
    return {sanitised(line.cpu_share), sanitised(line.io_bytes_per_sec), sanitised(line.gpu_share.value_or(0))};
}

std::optional<LoadComponent> component_for(ChartMetric metric) {
    switch (metric) {
        case ChartMetric::Processor: return LoadComponent::Cpu;
        case ChartMetric::Disk: return LoadComponent::Disk;
        case ChartMetric::Gpu: return LoadComponent::Gpu;
        default: return std::nullopt;
    }
}

}  // namespace

void reset_live_charts(LiveCharts& charts) {
    SeriesSlots slots = std::move(charts.series_slots);
    charts = LiveCharts{};
    charts.series_slots = std::move(slots);
}

void record_live_sample(LiveCharts& charts, const Snapshot& snapshot, double now) {
    if (charts.last_sample_at && std::floor(now - *charts.last_sample_at) >= 61) reset_live_charts(charts);
    charts.last_sample_at = now;
    ++charts.generation;

    push_ring(charts.cpu, sanitised(snapshot.cpu_busy));
    push_ring(charts.memory, snapshot.mem_total == 0 ? 0.0f
                                                     : static_cast<float>(static_cast<double>(snapshot.mem_used) /
                                                                          static_cast<double>(snapshot.mem_total)));
    push_ring(charts.disk, sanitised(snapshot.io_per_sec));
    push_ring(charts.gpu, snapshot.gpu_valid ? sanitised(snapshot.gpu_load) : 0.0f);
    charts.gpu_reported = snapshot.gpu_valid;
    push_ring(charts.net_down, snapshot.net_valid ? sanitised(snapshot.net_recv_per_sec) : 0.0f);
    push_ring(charts.net_up, snapshot.net_valid ? sanitised(snapshot.net_sent_per_sec) : 0.0f);
    charts.net_reported = snapshot.net_valid;

    // The six busiest lines of each metric are tracked.
    std::vector<std::pair<float, const AppGroup*>> busy;
    busy.reserve(snapshot.apps.size());
    for (const LoadComponent component : {LoadComponent::Cpu, LoadComponent::Disk, LoadComponent::Gpu}) {
        busy.clear();
        for (const AppGroup& line : snapshot.apps) {
            const float figure = component_of(load_of(line), component);
            if (figure > 0) busy.emplace_back(figure, &line);
        }
        std::stable_sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const size_t shown = std::min<size_t>(busy.size(), 6);
        for (size_t i = 0; i < shown; ++i) {
            const AppGroup& line = *busy[i].second;
            auto [it, added] = charts.apps.try_emplace(line.key);
            if (added) {
                it->second.key = line.key;
                it->second.name = std::string(line_mention_name(line));
                it->second.history.reserve(live_samples);
            }
            it->second.last_seen = charts.generation;
        }
    }

    std::unordered_map<std::string_view, const AppGroup*> by_key;
    by_key.reserve(snapshot.apps.size());
    for (const AppGroup& line : snapshot.apps) by_key.emplace(line.key, &line);
    for (auto& [key, app] : charts.apps) {
        const auto found = by_key.find(key);
        if (found == by_key.end()) {
            push_ring(app.history, AppLoad{});
            continue;
        }
        const std::string_view name = line_mention_name(*found->second);
        if (app.name != name) app.name = std::string(name);
        push_ring(app.history, load_of(*found->second));
    }

    std::erase_if(charts.apps, [&](const auto& entry) {
        return charts.generation - entry.second.last_seen >= 61 && !charts.series_slots.contains(entry.first);
    });
    while (charts.apps.size() > most_live_apps) {
        auto oldest = charts.apps.end();
        for (auto it = charts.apps.begin(); it != charts.apps.end(); ++it)
            if (!charts.series_slots.contains(it->first) &&
                (oldest == charts.apps.end() || it->second.last_seen < oldest->second.last_seen))
                oldest = it;
        if (oldest == charts.apps.end()) break;
        charts.apps.erase(oldest);
    }
}

std::vector<float> live_series_values(const LiveCharts& charts, ChartMetric metric) {
    switch (metric) {
        case ChartMetric::Processor: return charts.cpu;
        case ChartMetric::Memory: return charts.memory;
        case ChartMetric::Disk: return charts.disk;
        case ChartMetric::Gpu: return charts.gpu;
        case ChartMetric::Network: break;
    }
    const size_t n = std::min(charts.net_down.size(), charts.net_up.size());
    std::vector<float> sum(n);
    for (size_t i = 0; i < n; ++i) sum[i] = charts.net_down[i] + charts.net_up[i];
    return sum;
}

std::vector<ChartSeries> live_chart_series(LiveCharts& charts, ChartMetric metric) {
    if (metric == ChartMetric::Memory) return {};
    if (metric == ChartMetric::Network)
        return {ChartSeries{"Down", "Down", charts.net_down, 1}, ChartSeries{"Up", "Up", charts.net_up, 2}};
    const LoadComponent component = *component_for(metric);
    const size_t n = charts.cpu.size();
    const std::vector<float> total = live_series_values(charts, metric);

    double threshold = 0.005;
    if (metric == ChartMetric::Disk) {
        double sum = 0;
        for (const float v : total) sum += v;
        threshold = std::max(1024.0, std::max(0.005 * sum / 60, 0.0));
    }
    std::vector<ChartCandidate> candidates;
    candidates.reserve(charts.apps.size());
    for (const auto& [key, app] : charts.apps) candidates.push_back({key, series_minute_mean(app.history, component)});
    charts.series_slots.assign(pick_chart_series(candidates, charts.series_slots, threshold));

    charts.series_colours.clear();
    std::vector<ChartSeries> out;
    std::vector<float> running(n, 0.0f);
    for (const auto& [slot, key] : charts.series_slots.filled()) {
        const auto found = charts.apps.find(std::string(key));
        if (found == charts.apps.end()) continue;
        const LiveApp& app = found->second;
        charts.series_colours[app.key] = slot + 1;
        std::vector<float> values(n, 0.0f);
        const size_t m = std::min(n, app.history.size());
        for (size_t j = 0; j < m; ++j) {
            values[n - m + j] = component_of(app.history[app.history.size() - m + j], component);
            running[n - m + j] += values[n - m + j];
        }
        out.push_back({app.name, short_series_name(app.name), std::move(values), slot + 1});
    }
    std::vector<float> rest(std::min(n, total.size()));
    for (size_t i = 0; i < rest.size(); ++i) rest[i] = std::max(total[i] - running[i], 0.0f);
    out.push_back({"Everything else", "Everything else", std::move(rest), 5});
    return out;
}

std::vector<MemoryEntry> memory_chart_entries(LiveCharts& charts, const std::vector<AppGroup>& lines) {
    std::vector<ChartCandidate> candidates;
    candidates.reserve(lines.size());
    for (const AppGroup& line : lines) candidates.push_back({line.key, static_cast<double>(line.private_bytes)});
    charts.series_slots.assign(pick_chart_series(candidates, charts.series_slots, 0));
    charts.series_colours.clear();
    std::vector<MemoryEntry> entries;
    for (const auto& [slot, key] : charts.series_slots.filled()) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const AppGroup& l) { return l.key == key; });
        if (line == lines.end()) continue;
        charts.series_colours[line->key] = slot + 1;
        entries.push_back({std::string(line_mention_name(*line)), static_cast<int32_t>(slot + 1), line->private_bytes});
    }
    return entries;
}

float recent_load_mean(const std::vector<AppLoad>& history, LoadComponent component) {
    const size_t m = std::min<size_t>(history.size(), 5);
    if (m == 0) return 0;
    float sum = 0;
    for (size_t i = history.size() - m; i < history.size(); ++i) sum += component_of(history[i], component);
    return sum / static_cast<float>(m);
}

double series_minute_mean(const std::vector<AppLoad>& history, LoadComponent component) {
    double sum = 0;
    for (const AppLoad& load : history) sum += component_of(load, component);
    return sum / 60;
}

std::vector<std::string> active_chart_apps(const LiveCharts& charts, LoadComponent component, double floor) {
    std::vector<std::pair<float, const std::string*>> busy;
    for (const auto& [key, colour] : charts.series_colours) {
        const auto found = charts.apps.find(key);
        if (found == charts.apps.end()) continue;
        const float mean = recent_load_mean(found->second.history, component);
        if (mean > static_cast<float>(floor)) busy.emplace_back(mean, &found->second.name);
    }
    std::sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) {
        const auto ka = total_order_key(a.first), kb = total_order_key(b.first);
        if (ka != kb) return ka > kb;
        return *a.second < *b.second;
    });
    std::vector<std::string> names;
    for (const auto& [mean, name] : busy) names.push_back(*name);
    return names;
}

void refresh_live_chart_series(LiveCharts& charts, ChartMetric metric, const Snapshot* snapshot) {
    if (metric != ChartMetric::Memory) live_chart_series(charts, metric);
    else if (snapshot) memory_chart_entries(charts, snapshot->apps);
}
