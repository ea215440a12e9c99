#include "history/page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "processes/row_order.h"

namespace {

constexpr const char* metric_names[] = {"Processor", "Memory", "Disk", "GPU", "Network"};
constexpr const char* metric_words[] = {"processor", "memory", "disk", "GPU", "network"};
constexpr uint32_t everything_else = 5;

size_t index_of(ChartMetric metric) { return static_cast<size_t>(metric); }

// A point stands for at least one second.
uint64_t seconds_of(const HistoryPoint& p) { return std::max<uint64_t>(p.seconds, 1); }

bool overlaps(const HistoryPoint& p, uint64_t from, uint64_t to) {
    return p.time < to && saturating_add(p.time, seconds_of(p)) > from;
}

// Not finite or negative counts as 0.
double clean(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// The average over the span of what `value` gives for each point (none to leave a point out),
// each point weighed by the seconds it stands for; none when no point gives a value.
template <class Value>
std::optional<double> span_average(const LoadedHistory& loaded, uint64_t from, uint64_t to, Value value) {
    double covered = 0, weighted = 0;
    for (const HistoryPoint& p : loaded.points) {
        if (!overlaps(p, from, to)) continue;
        const std::optional<double> v = value(p);
        if (!v) continue;
        const auto w = static_cast<double>(seconds_of(p));
        covered += w;
        weighted += clean(*v) * w;
    }
    if (!(covered > 0)) return std::nullopt;
    return weighted / covered;
}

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

// An app's figure in a point for processor, disk or GPU.
double app_figure(const AppPoint& a, ChartMetric metric) {
    switch (metric) {
        case ChartMetric::Processor: return a.cpu;
        case ChartMetric::Disk: return a.disk;
        case ChartMetric::Gpu: return a.gpu.value_or(0.0f);
        default: return 0;
    }
}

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

// The tiles' share text: whole per cent from 1 % on.
std::string tile_share_text(double share) {
    if (share >= 0.01) return fmt::format("{:.0f}%", share * 100);
    return percent_text(static_cast<float>(share));
}

std::string metric_text(ChartMetric metric, double value) {
    switch (metric) {
        case ChartMetric::Disk: return format_mb(static_cast<float>(value));
        case ChartMetric::Network: return format_kb_mb(static_cast<float>(value));
        default: return percent_text(static_cast<float>(value));
    }
}

// A key that orders doubles in IEEE total order.
int64_t total_order(double value) {
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

uint64_t unix_seconds_of_file_time(uint64_t when) {
    return when < unix_epoch_file_time ? 0 : (when - unix_epoch_file_time) / 10'000'000;
}

bool is_quiet(const AppPoint& a) {
    return percent_text(a.cpu) == "0%" && format_mb(a.disk) == "0 MB/s" && (!a.gpu || percent_text(*a.gpu) == "0%");
}

// Busy apps first, then by processor, disk, GPU and memory, then by app index.
bool moment_order(const AppPoint& a, const AppPoint& b) {
    const auto figures = [](const AppPoint& p) {
        return HistoryLineFigures{p.gpu.has_value(), p.gpu.value_or(0.0f), p.memory, p.disk, p.app, p.cpu};
    };
    return order_history_lines(figures(a), figures(b));
}

std::string initial_of(std::string_view name) {
    for (size_t pos = 0; pos < name.size();) {
        const char32_t c = next_code_point(name, pos);
        if (!is_alphabetic(c) && !is_numeric(c)) continue;
        std::string out;
        for (const char32_t u : unicode_upper_char(c)) append_utf8(out, u);
        return out;
    }
    return "?";
}

std::optional<uint32_t> find_app(const LoadedHistory& loaded, const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    for (uint32_t i = 0; i < loaded.apps.size(); ++i)
        if (loaded.apps[i].key == *key) return i;
    return std::nullopt;
}

// The four slots' apps, chosen from the ranking (or the selected app alone).
std::vector<ChosenSeries> choose_series(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric,
                                        std::optional<uint32_t> selected, const std::vector<AppShare>& ranking,
                                        HistoryPageKept& kept) {
    kept.slots_changed = false;
    if (metric == ChartMetric::Network) return {};
    std::vector<std::string> wanted;
    if (selected) {
        wanted.push_back(loaded.apps[*selected].key);
    } else {
        double threshold = 0.005;
        if (metric == ChartMetric::Disk) {
            const std::optional<double> disk =
                span_average(loaded, from, to, [](const HistoryPoint& p) { return std::optional<double>(p.disk); });
            threshold = disk ? std::max(0.005 * *disk, 1024.0) : 1024;
        }
        std::vector<ChartCandidate> candidates;
        for (const AppShare& share : ranking)
            if (share.app < loaded.apps.size()) candidates.push_back({loaded.apps[share.app].key, share.value});
        wanted = pick_chart_series(candidates, kept.series_slots, threshold);
    }
    const SeriesSlots before = kept.series_slots;
    kept.series_slots.assign(wanted);
    kept.slots_changed = !(before == kept.series_slots);
    std::vector<ChosenSeries> chosen;
    for (const auto& [slot, key] : kept.series_slots.filled()) {
        for (uint32_t i = 0; i < loaded.apps.size(); ++i) {
            if (loaded.apps[i].key != key) continue;
            chosen.push_back({slot + 1, i, loaded.apps[i].name});
            break;
        }
    }
    return chosen;
}

struct Bucket {
    double total = 0;
    double count = 0;
};

// Adds one point's value and per-series values to the buckets it overlaps.
void spread_record_over_buckets(ChartMetric metric, uint64_t from, uint64_t to, double span, uint32_t n,
                                std::vector<Bucket>& buckets, std::vector<std::vector<double>>& sums,
                                const HistoryPoint& p, const std::vector<double>& values) {
    const std::optional<double> value = point_value(p, metric);
    if (!value) return;
    const double a = clean(*value);
    const auto bucket_of = [&](uint64_t t) {
        const double at = t > from ? static_cast<double>(t - from) : 0.0;
        const double b = std::trunc(at / span * n);
        return b >= n - 1 ? n - 1 : static_cast<uint32_t>(b);
    };
    const uint32_t first = bucket_of(std::max(p.time, from));
    const uint32_t last = bucket_of(std::min(saturating_add(p.time, seconds_of(p)) - 1, to));
    for (uint32_t b = first; b <= last && last >= first; ++b) {
        buckets[b].total += a;
        buckets[b].count += 1;
        for (size_t i = 0; i < values.size() && i < sums.size(); ++i) sums[i][b] += values[i];
    }
}

// Each series' average over the span, weighed by the seconds each point stands for as the tiles,
// the ranking and the sentence weigh it, so the legend agrees with them whatever the buckets hold.
std::vector<LegendEntry> legend_entries(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                        const std::vector<ChartSeries>& series, ChartMetric metric,
                                        const std::vector<ChosenSeries>& chosen, const std::vector<AppShare>& ranking) {
    std::vector<std::optional<double>> averages;
    if (metric == ChartMetric::Network) {
        const auto net = [](double HistoryPoint::*field) {
            return [field](const HistoryPoint& p) { return p.net ? std::optional<double>(p.*field) : std::nullopt; };
        };
        averages = {span_average(loaded, from, to, net(&HistoryPoint::net_down)),
                    span_average(loaded, from, to, net(&HistoryPoint::net_up))};
    } else {
        const std::optional<double> whole =
            span_average(loaded, from, to, [metric](const HistoryPoint& p) { return point_value(p, metric); });
        double apps = 0;
        for (const ChosenSeries& c : chosen) {
            double value = 0;
            for (const AppShare& share : ranking)
                if (share.app == c.app) value = share.value;
            apps += value;
            averages.push_back(whole ? std::optional<double>(value) : std::nullopt);
        }
        averages.push_back(whole ? std::optional<double>(std::max(*whole - apps, 0.0)) : std::nullopt);
    }
    std::vector<LegendEntry> entries;
    for (size_t i = series.size(); i-- > 0;) {
        std::string text;
        if (i < averages.size() && averages[i]) text = metric_text(metric, static_cast<float>(*averages[i]));
        entries.push_back({series[i].short_name, series[i].colour, std::move(text)});
    }
    return entries;
}

}  // namespace

std::string history_header_text(const HistoryStats& stats, std::optional<uint64_t> earliest, const LocalClock& clock) {
    std::string first = "History is kept on this PC.";
    if (earliest)
        first = fmt::format("History from {} is kept on this PC, {}.", format_day_and_time(*earliest, clock),
                            format_bytes(stats.folder_size));
    if (stats.last_write_failed) {
        std::string line = fmt::format("{} Varnoke could not write to its history folder last time it tried.", first);
        if (std::string why = stats.last_write_error; !why.empty()) {
            if (!why.ends_with('.')) why += '.';
            line += " " + why;
        }
        return line;
    }
    const std::string time = stats.time_spent < 0.1 ? "under 0.1 s" : fmt::format("{:.1f} s", stats.time_spent);
    const std::string bytes = stats.bytes_written < 104'857 ? "under 0.1 MB" : format_bytes(stats.bytes_written);
    return fmt::format("{} Since Varnoke started, recording took {} of processor time and wrote {}.", first, time, bytes);
}

std::array<std::vector<float>, 5> history_tile_series(const LoadedHistory& loaded, uint64_t from, uint64_t to) {
    constexpr size_t slots = 60;
    struct Slot {
        double sum[5] = {};
        uint32_t count = 0, gpu_count = 0, net_count = 0;
    };
    std::array<Slot, slots> bins{};
    const double length = static_cast<double>(std::max<uint64_t>(to > from ? to - from : 0, 1));
    const auto slot_of = [&](uint64_t t) {
        const double at = static_cast<double>(t > from ? t - from : 0) / length * slots;
        return std::min<size_t>(at >= static_cast<double>(slots) ? slots - 1 : static_cast<size_t>(at), slots - 1);
    };
    for (const HistoryPoint& p : loaded.points) {
        if (!overlaps(p, from, to)) continue;
        const uint64_t end = saturating_add(p.time, p.seconds);
        if (end == 0) continue;
        const size_t first = slot_of(std::max(p.time, from)), last = slot_of(std::min(end - 1, to));
        for (size_t i = first; i <= last; ++i) {
            Slot& b = bins[i];
            ++b.count;
            b.sum[0] += p.cpu;
            b.sum[1] += p.memory_total == 0 ? 0.0 : static_cast<double>(p.memory_used) / static_cast<double>(p.memory_total);
            b.sum[2] += p.disk;
            if (p.gpu) b.sum[3] += *p.gpu, ++b.gpu_count;
            if (p.net) b.sum[4] += p.net_down + p.net_up, ++b.net_count;
        }
    }
    std::array<std::vector<double>, 5> means;
    for (const Slot& b : bins) {
        for (size_t m = 0; m < 3; ++m)
            if (b.count > 0) means[m].push_back(b.sum[m] / b.count);
        if (b.gpu_count > 0) means[3].push_back(b.sum[3] / b.gpu_count);
        if (b.net_count > 0) means[4].push_back(b.sum[4] / b.net_count);
    }
    for (const auto& [m, least] : {std::pair<size_t, double>{2, 1'048'576}, {4, 262'144}}) {
        double largest = least;
        for (const double v : means[m])
            if (!std::isnan(v)) largest = std::max(largest, v);
        for (double& v : means[m]) v /= largest;
    }
    std::array<std::vector<float>, 5> series;
    for (size_t m = 0; m < 5; ++m)
        for (const double v : means[m]) series[m].push_back(static_cast<float>(v));
    return series;
}

std::vector<ChartCardRow> history_tiles(const LoadedHistory& loaded, uint64_t from, uint64_t to) {
    std::vector<ChartCardRow> tiles;
    for (size_t m = 0; m < 5; ++m) {
        const auto metric = static_cast<ChartMetric>(m);
        double covered = 0, weighted = 0, peak = 0;
        for (const HistoryPoint& p : loaded.points) {
            if (!overlaps(p, from, to)) continue;
            const std::optional<double> value = point_value(p, metric);
            if (!value) continue;
            const double v = clean(*value);
            const auto w = static_cast<double>(seconds_of(p));
            covered += w;
            weighted += v * w;
            peak = std::max(peak, v);
        }
        ChartCardRow tile;
        tile.title = metric_names[m];
        if (covered > 0) {
            const double average = weighted / covered;
            const auto text = [&](double v) {
                if (metric == ChartMetric::Disk) return format_mb(v);
                if (metric == ChartMetric::Network) return format_kb_mb(v);
                return tile_share_text(v);
            };
            tile.value = text(average);
            tile.detail = fmt::format("Average, peak {}", text(peak));
        } else if (metric == ChartMetric::Gpu) {
            tile.value = "Unknown";
            tile.detail = "Not reported on this PC";
        } else {
            tile.value = "None";
            tile.detail = "Nothing recorded";
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::vector<AppShare> rank_history_apps(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric) {
    if (metric == ChartMetric::Network) return {};
    std::vector<double> totals(loaded.apps.size(), 0);
    std::vector<bool> added(loaded.apps.size(), false);
    double covered = 0;
    PresentMemory memory;
    for (const HistoryPoint& p : loaded.points) {
        if (metric == ChartMetric::Memory) memory.step(p);
        if (!overlaps(p, from, to)) continue;
        const auto w = static_cast<double>(seconds_of(p));
        covered += w;
        if (metric == ChartMetric::Memory) {
            const auto total = static_cast<double>(std::max<uint64_t>(p.memory_total, 1));
            for (const auto& [app, bytes] : memory.bytes()) {
                totals[app] += static_cast<double>(bytes) / total * w;
                added[app] = true;
            }
            continue;
        }
        for (const AppPoint& a : p.apps) {
            totals[a.app] += clean(app_figure(a, metric)) * w;
            added[a.app] = true;
        }
    }
    std::vector<AppShare> ranking;
    for (uint32_t i = 0; i < totals.size(); ++i)
        if (added[i]) ranking.push_back({i, covered > 0 ? totals[i] / covered : 0});
    std::sort(ranking.begin(), ranking.end(), [](const AppShare& a, const AppShare& b) {
        if (a.value != b.value) return a.value > b.value;
        return a.app < b.app;
    });
    return ranking;
}

uint32_t history_bucket_count(float chart_width, float scale) {
    const double pixels = std::trunc(static_cast<double>(chart_width) * std::max(scale, 0.5f));
    uint32_t width = 0;
    if (pixels >= 4'294'967'295.0) width = 4'294'967'295u;
    else if (pixels > 0) width = static_cast<uint32_t>(pixels);
    return std::max<uint32_t>(width / 6, 2);
}

std::vector<ChartSeries> history_chart_series(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              ChartMetric metric, const std::vector<ChosenSeries>& chosen,
                                              uint32_t buckets) {
    const double span = std::max<double>(static_cast<double>(to > from ? to - from : 0), 1);
    const bool network = metric == ChartMetric::Network;
    const size_t count = network ? 2 : chosen.size();
    std::vector<Bucket> totals(buckets);
    std::vector<std::vector<double>> sums(count, std::vector<double>(buckets, 0));
    PresentMemory memory;
    std::vector<double> values;
    for (const HistoryPoint& p : loaded.points) {
        if (metric == ChartMetric::Memory) memory.step(p);
        if (!overlaps(p, from, to)) continue;
        values.clear();
        if (network) {
            values = {clean(p.net_down), clean(p.net_up)};
        } else if (metric == ChartMetric::Memory) {
            const auto total = static_cast<double>(std::max<uint64_t>(p.memory_total, 1));
            for (const ChosenSeries& c : chosen) values.push_back(static_cast<double>(memory.of(c.app)) / total);
        } else {
            for (const ChosenSeries& c : chosen) {
                double v = 0;
                for (const AppPoint& a : p.apps)
                    if (a.app == c.app) v = clean(app_figure(a, metric));
                values.push_back(v);
            }
        }
        spread_record_over_buckets(metric, from, to, span, buckets, totals, sums, p, values);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ChartSeries> series;
    const auto values_of = [&](size_t i) {
        std::vector<float> out(buckets, nan);
        for (uint32_t b = 0; b < buckets; ++b)
            if (totals[b].count > 0) out[b] = static_cast<float>(sums[i][b] / totals[b].count);
        return out;
    };
    if (network) {
        series.push_back({"Down", "Down", values_of(0), 1});
        series.push_back({"Up", "Up", values_of(1), 2});
        return series;
    }
    for (size_t i = 0; i < chosen.size(); ++i)
        series.push_back({chosen[i].name, short_series_name(chosen[i].name), values_of(i), chosen[i].colour});
    std::vector<float> rest(buckets, nan);
    for (uint32_t b = 0; b < buckets; ++b) {
        if (totals[b].count <= 0) continue;
        float apps = 0;
        for (size_t i = 0; i < chosen.size(); ++i) apps += series[i].values[b];
        rest[b] = std::max(static_cast<float>(totals[b].total / totals[b].count) - apps, 0.0f);
    }
    series.push_back({"Everything else", "Everything else", std::move(rest), everything_else});
    return series;
}

std::vector<TimeLabel> history_time_labels(uint64_t from, uint64_t to, HistoryRange range, float plot_left,
                                           float plot_width, const LocalClock& clock) {
    std::vector<TimeLabel> labels;
    const uint64_t length = to > from ? to - from : 0;
    for (uint64_t k = 0; k < 4; ++k) {
        // k * length / 4 without overflow.
        const uint64_t t = from + (length / 4) * k + (length % 4) * k / 4;
        TimeLabel label;
        if (const std::optional<LocalTime> local = local_time_of_unix(t, clock)) {
            const std::string hm = fmt::format("{:02}:{:02}", local->hour, local->minute);
            if (range == HistoryRange::Hour || range == HistoryRange::Day) label.text = hm;
            else if (range == HistoryRange::Week) label.text = fmt::format("{} {}", weekday_short_name(day_number(*local)), hm);
            else label.text = fmt::format("{} {}", local->day, month_short_name(local->month));
        }
        label.placement = k == 0 ? 0 : 1;
        label.x = plot_left + static_cast<float>(k) * plot_width * 0.25f;
        labels.push_back(std::move(label));
    }
    labels.push_back({"now", 2, plot_left + 4 * plot_width * 0.25f});
    return labels;
}

std::vector<MarkerLabel> history_event_labels(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              const std::vector<HistoryAction>& actions,
                                              const std::vector<ChosenSeries>& chosen, float plot_width) {
    struct Moment {
        std::string text;
        float position;
        int kind;
    };
    const double span = std::max<double>(static_cast<double>(to > from ? to - from : 0), 1);
    const auto position_of = [&](uint64_t t) { return static_cast<float>(static_cast<double>(t - from) / span); };
    std::vector<Moment> moments;
    for (const HistoryAction& action : actions) {
        const uint64_t t = unix_seconds_of_file_time(action.when);
        if (t < from || t > to) continue;
        if (action.by_rule) moments.push_back({fmt::format("Rule: {}", action.text), position_of(t), 0});
        else moments.push_back({action.text, position_of(t), 1});
    }
    std::map<uint32_t, uint64_t> starts;
    for (const HistoryPoint& p : loaded.points) {
        if (p.first_in_file || p.time < from || p.time > to) continue;
        for (const uint32_t app : p.started)
            if (std::any_of(chosen.begin(), chosen.end(), [&](const ChosenSeries& c) { return c.app == app; }))
                starts[app] = p.time;
    }
    for (const auto& [app, t] : starts)
        moments.push_back({fmt::format("{} started", short_series_name(loaded.apps[app].name)), position_of(t), 2});
    std::erase_if(moments, [](const Moment& m) { return !(m.position >= 0 && m.position <= 1); });
    std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.position > b.position;
    });

    std::vector<MarkerLabel> placed;
    std::vector<float> rights;
    for (const Moment& m : moments) {
        if (placed.size() >= 4) break;
        const float w = estimate_text_width(m.text, 11) + 15 + 16;
        float x = m.position * plot_width - 5;
        if (plot_width - w < x) x = plot_width - w;
        x = std::max(x, 0.0f);
        const float right = x + w;
        bool free = true;
        for (size_t i = 0; i < placed.size(); ++i)
            if (!(placed[i].offset >= right || x >= rights[i])) free = false;
        if (!free) continue;
        placed.push_back({m.text, x});
        rights.push_back(right);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const MarkerLabel& a, const MarkerLabel& b) { return a.offset < b.offset; });
    return placed;
}

std::string history_span_phrase(HistoryRange range, uint64_t keep_days) {
    switch (range) {
        case HistoryRange::Hour: return "the last hour";
        case HistoryRange::Day: return "the last 24 hours";
        case HistoryRange::Week: return "the last 7 days";
        case HistoryRange::KeptDays: return fmt::format("the last {} days", clamp_keep_days(keep_days));
    }
    return "the last hour";
}

std::string history_peak_phrase(std::string_view lead, ChartMetric metric, const std::vector<std::string>& names) {
    static constexpr const char* verbs[] = {"used the most", "held the most memory", "used the disk the most",
                                            "used the GPU the most", "used the network the most"};
    const size_t m = index_of(metric);
    if (names.empty()) return fmt::format("{} nothing used the {} much.", lead, metric_words[m]);
    if (names.size() == 1) return fmt::format("{} {} {}.", lead, names[0], verbs[m]);
    return fmt::format("{} {} {}, then {}.", lead, names[0], verbs[m], names[1]);
}

std::string history_summary_sentence(const LoadedHistory& loaded, uint64_t from, uint64_t to, HistoryRange range,
                                     uint64_t keep_days, ChartMetric metric, std::optional<uint32_t> selected,
                                     const std::vector<AppShare>& ranking, const std::vector<ChosenSeries>& chosen) {
    const std::string span = history_span_phrase(range, keep_days);
    if (selected) {
        const std::string& name = loaded.apps[*selected].name;
        for (const AppShare& share : ranking)
            if (share.app == *selected)
                return fmt::format("{} over {}: on average {}.", name, span, metric_text(metric, static_cast<float>(share.value)));
        return fmt::format("{} over {}.", name, span);
    }
    if (metric == ChartMetric::Network) {
        const std::optional<double> moved = span_average(loaded, from, to, [](const HistoryPoint& p) {
            return p.net ? std::optional<double>(p.net_down + p.net_up) : std::nullopt;
        });
        if (!moved) return {};
        return fmt::format("Over {} the PC moved {} on average, down and up.", span,
                           format_kb_mb(static_cast<float>(*moved)));
    }
    std::vector<std::string> names;
    for (const AppShare& share : ranking)
        for (const ChosenSeries& c : chosen)
            if (c.app == share.app) names.push_back(c.name);
    return history_peak_phrase(fmt::format("Over {}", span), metric, names);
}

HistoryRow history_row(const HistoryApp& app, const AppPoint& figures, bool selected,
                       const std::function<bool(std::string_view lower_path)>& has_icon) {
    HistoryRow row;
    row.processor_text = percent_text(figures.cpu);
    row.disk_text = format_mb(figures.disk);
    if (figures.gpu) row.gpu_text = percent_text(*figures.gpu);
    row.initial = initial_of(app.name);
    row.key = app.key;
    row.memory_text = format_bytes(figures.memory);
    row.name = app.name;
    if (figures.net) row.network_text = format_kb_mb(*figures.net);
    if (app.path) {
        const std::string lower = unicode_lower(*app.path);
        row.has_icon = has_icon && has_icon(lower);
        if (row.has_icon) row.icon = "image://icons/" + lower;
    }
    row.idle = is_quiet(figures);
    row.selected = selected;
    return row;
}

std::vector<AppPoint> history_moment_figures(const LoadedHistory& loaded, size_t k) {
    size_t start = 0;
    for (size_t i = k + 1; i-- > 0;) {
        if (loaded.points[i].first_in_file) {
            start = i;
            break;
        }
    }
    std::map<uint32_t, AppPoint> present;
    for (size_t i = start; i <= k; ++i) {
        const HistoryPoint& p = loaded.points[i];
        for (const uint32_t app : p.ended) present.erase(app);
        for (const uint32_t app : p.started) present.try_emplace(app, AppPoint{app, 0, 0, 0, std::nullopt, std::nullopt});
        for (auto& [app, figures] : present) {
            figures.cpu = 0;
            figures.disk = 0;
            figures.net.reset();
            if (figures.gpu) figures.gpu = 0.0f;
        }
        for (const AppPoint& a : p.apps) present[a.app] = a;
    }
    std::vector<AppPoint> out;
    for (const auto& [app, figures] : present) out.push_back(figures);
    return out;
}

void build_history_chart(const HistoryPageInput& input, const HistoryPageKept& kept, HistoryPage& page) {
    if (!input.loaded) return;
    const LoadedHistory& loaded = *input.loaded;
    const uint64_t from = input.from;
    const uint64_t to = std::max(input.to, input.from);
    const uint64_t o = input.cursor ? std::clamp(*input.cursor, from, to) : to;
    const float f = to > from ? static_cast<float>(static_cast<double>(o - from) / static_cast<double>(to - from)) : 1.0f;
    page.history_cursor_position = f;
    const std::string when = format_day_and_time(o, input.clock);

    std::optional<size_t> k;
    if (input.cursor) {
        for (size_t i = loaded.points.size(); i-- > 0;) {
            if (loaded.points[i].time > o) continue;
            const HistoryPoint& p = loaded.points[i];
            if (o - p.time <= 3 * seconds_of(p)) k = i;
            break;
        }
    } else if (!loaded.points.empty()) {
        k = loaded.points.size() - 1;
    }
    const std::vector<AppPoint> figures = k ? history_moment_figures(loaded, *k) : std::vector<AppPoint>{};
    const std::optional<uint32_t> selected = find_app(loaded, input.selected_key);

    if (input.cursor) page.history_cursor_text = k ? fmt::format("Running at {}", when) : fmt::format("Varnoke was not running at {}", when);
    else page.history_cursor_text = loaded.points.empty() ? "Nothing recorded yet" : "Running now";

    page.cursor_markers.clear();
    if (!kept.series.empty() && !kept.series.front().values.empty()) {
        const size_t n = kept.series.front().values.size();
        const double at = std::round(static_cast<double>(f) * static_cast<double>(n - 1));
        const size_t i = at <= 0 ? 0 : std::min(static_cast<size_t>(at), n - 1);
        const double scale = std::max(kept.scale_max, std::numeric_limits<double>::min());
        double sum = 0;
        for (const ChartSeries& s : kept.series) {
            const float v = i < s.values.size() ? s.values[i] : std::numeric_limits<float>::quiet_NaN();
            if (std::isnan(v)) {
                page.cursor_markers.clear();
                break;
            }
            sum += std::max(v, 0.0f);
            float y = static_cast<float>(sum / scale);
            y = std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0.0f;
            page.cursor_markers.push_back({static_cast<int32_t>(s.colour), kept.plot[1] + (1 - y) * kept.plot[3]});
        }
    }

    struct Share {
        std::string name;
        uint32_t colour;
        double value;
    };
    std::vector<Share> shares;
    std::optional<double> total;
    if (k) {
        const HistoryPoint& p = loaded.points[*k];
        total = point_value(p, input.metric);
        if (total) {
            *total = std::isfinite(*total) ? std::max(*total, 0.0) : 0.0;
            if (input.metric == ChartMetric::Network) {
                shares.push_back({"Down", 1, std::max(p.net_down, 0.0)});
                shares.push_back({"Up", 2, std::max(p.net_up, 0.0)});
            } else {
                double sum = 0;
                for (const ChosenSeries& c : kept.chosen) {
                    double v = 0;
                    for (const AppPoint& a : figures) {
                        if (a.app != c.app) continue;
                        v = input.metric == ChartMetric::Memory
                                ? static_cast<double>(a.memory) / static_cast<double>(std::max<uint64_t>(p.memory_total, 1))
                                : app_figure(a, input.metric);
                    }
                    v = clean(v);
                    sum += v;
                    shares.push_back({c.name, c.colour, v});
                }
                shares.push_back({"Everything else", everything_else, std::max(*total - sum, 0.0)});
            }
            std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) {
                if (total_order(a.value) != total_order(b.value)) return total_order(a.value) > total_order(b.value);
                return a.colour < b.colour;
            });
        }
    }
    page.moment_shown = !shares.empty() && input.cursor.has_value();
    page.moment_shares.clear();
    page.moment_readout.clear();
    if (page.moment_shown) {
        page.moment_readout = fmt::format("{} · {} {}", when, metric_words[index_of(input.metric)],
                                          metric_text(input.metric, static_cast<float>(*total)));
        for (const Share& s : shares)
            page.moment_shares.push_back({s.name, metric_text(input.metric, static_cast<float>(s.value)),
                                          static_cast<int32_t>(s.colour)});
    }

    if (!input.cursor || selected || shares.empty()) {
        page.moment_sentence = kept.summary;
    } else if (input.metric == ChartMetric::Network) {
        double down = 0, up = 0;
        for (const Share& s : shares) (s.colour == 1 ? down : up) = s.value;
        page.moment_sentence = fmt::format("At {} the PC received {} and sent {}.", when,
                                           format_kb_mb(static_cast<float>(down)), format_kb_mb(static_cast<float>(up)));
    } else {
        std::vector<std::string> names;
        for (const Share& s : shares)
            if (s.colour != everything_else && s.value > 0) names.push_back(s.name);
        page.moment_sentence = history_peak_phrase(fmt::format("At {}", when), input.metric, names);
    }

    page.history_rows.clear();
    if (k) {
        std::vector<AppPoint> ordered = figures;
        std::sort(ordered.begin(), ordered.end(), moment_order);
        if (ordered.size() > 60) ordered.resize(60);
        for (const AppPoint& a : ordered) {
            if (a.app >= loaded.apps.size()) continue;
            HistoryRow row = history_row(loaded.apps[a.app], a, selected == a.app, input.has_icon);
            for (const ChosenSeries& c : kept.chosen) {
                if (loaded.apps[c.app].key != row.key) continue;
                row.kind = static_cast<int32_t>(c.colour);
                break;
            }
            page.history_rows.push_back(std::move(row));
        }
    }
}

HistoryPage build_history_page(const HistoryPageInput& input, HistoryPageKept& kept) {
    HistoryPage page;
    if (!input.loaded) return page;
    const LoadedHistory& loaded = *input.loaded;
    const uint64_t from = input.from, to = input.to;

    const std::optional<uint32_t> selected = find_app(loaded, input.selected_key);
    kept.selection_dropped = input.selected_key && !selected;
    HistoryPageInput effective_input = input;
    if (kept.selection_dropped) effective_input.selected_key.reset();

    const bool any = std::any_of(loaded.points.begin(), loaded.points.end(),
                                 [&](const HistoryPoint& p) { return saturating_add(p.time, p.seconds) > from; });
    if (!any)
        page.history_empty_note = "No history yet. Varnoke keeps it while it runs: open, minimised or in the "
                                  "notification area. Leave it running and look again in a while.";
    page.has_selection = selected.has_value();

    page.tiles = history_tiles(loaded, from, to);
    const std::array<std::vector<float>, 5> tile_series = history_tile_series(loaded, from, to);
    for (size_t m = 0; m < tile_series.size(); ++m) {
        const bool chosen = m == index_of(input.metric);
        const PaintColour line = palette_colour(input.palette, chosen ? 9 : 10);
        const PaintColour halo = palette_colour(input.palette, 6);
        page.tile_pictures[m] = render_mini_graph(
            tile_series[m], tile_series[m].size(), std::max(input.scale, 0.5f),
            line.red | (uint32_t{line.green} << 8) | (uint32_t{line.blue} << 16), chosen ? 1.0f : 0.8f,
            halo.red | (uint32_t{halo.green} << 8) | (uint32_t{halo.blue} << 16), 0);
    }
    const std::vector<AppShare> ranking = rank_history_apps(loaded, from, to, input.metric);
    std::vector<ChosenSeries> chosen =
        input.metric == ChartMetric::Network ? std::vector<ChosenSeries>{}
                                             : choose_series(loaded, from, to, input.metric, selected, ranking, kept);
    if (input.metric == ChartMetric::Network) kept.slots_changed = false;

    const uint32_t buckets = history_bucket_count(input.chart_width, input.scale);
    std::vector<ChartSeries> series = history_chart_series(loaded, from, to, input.metric, chosen, buckets);
    const StackedChart chart = render_stacked_chart(series, input.metric, input.chart_width, input.chart_height,
                                                    input.scale, input.palette, buckets);
    page.chart_image = chart.drawing;
    page.axis_label_width = chart.plot_left;
    page.plot_width = chart.plot_width;
    page.plot_bottom = chart.plot_top + chart.plot_height;
    page.value_axis_labels = chart.ticks;

    page.time_axis_labels = history_time_labels(from, to, input.range, chart.plot_left, chart.plot_width, input.clock);
    const LegendLayout legend = layout_legend(legend_entries(loaded, from, to, series, input.metric, chosen, ranking),
                                             input.chart_width, input.legend_text_width);
    page.legend_entries = legend.rows;
    page.legend_height = legend.height;
    page.event_labels = history_event_labels(loaded, from, to, input.actions, chosen, chart.plot_width);
    std::string summary = history_summary_sentence(loaded, from, to, input.range, input.keep_days, input.metric,
                                                   selected, ranking, chosen);

    kept.chosen = std::move(chosen);
    kept.series = std::move(series);
    kept.summary = std::move(summary);
    kept.plot = {chart.plot_left, chart.plot_top, chart.plot_width, chart.plot_height};
    kept.scale_max = chart.scale_top;
    build_history_chart(effective_input, kept, page);
    page.history_header = history_header_text(input.stats, input.earliest, input.clock);
    return page;
}

std::optional<std::string> toggle_history_selection(const std::optional<std::string>& selected,
                                                    const std::optional<std::string>& key) {
    if (selected && key && *selected == *key) return std::nullopt;
    return key;
}

std::optional<uint64_t> history_cursor_at(double fraction, uint64_t from, uint64_t to) {
    if (!(fraction < 0.995)) return std::nullopt;
    const double at = static_cast<double>(from) + fraction * static_cast<double>(to > from ? to - from : 0);
    if (!(at > 0)) return 0;
    if (at >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(at);
}
