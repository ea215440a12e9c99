// The History page's chart, its axes, labels and legend (see page_chart.h).
#include "history/page_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/times.h"
#include "history/span_figures.h"

namespace {

// Subtracts unix_epoch_file_time and divides by 10,000,000 ticks per second; times before that
// epoch give 0.
uint64_t unix_seconds_of_file_time(uint64_t when) {
    return when < unix_epoch_file_time ? 0 : (when - unix_epoch_file_time) / 10'000'000;
}

// Per bucket, this holds the sum of the whole-point values of the points touching it and how many
// there are; their quotient is the bucket's mean.
struct Bucket {
    double total = 0;
    double count = 0;
};

// Adds one point's value and per-series values to the buckets it overlaps.
void spread_record_over_buckets(ChartMetric metric, uint64_t from, uint64_t to, double span, uint32_t n,
                                std::vector<Bucket>& buckets, std::vector<std::vector<double>>& sums,
                                const HistoryPoint& p, const std::vector<double>& values) {
    // A point with no value for the metric is skipped whole, so its per-series values are left out
    // too and no bucket counts it.
    const std::optional<double> value = point_value(p, metric);
    if (!value) return;
    const double a = clean_figure(*value);
    // Maps a time to a bucket by its offset from from as a share of the span, truncated. Times
    // before from fall in bucket 0, and times at or past the end fall in the last. With span 3600
    // and 600 buckets, from plus 90 gives 90 / 3600 * 600 = 15.
    const auto bucket_of = [&](uint64_t t) {
        const double at = t > from ? static_cast<double>(t - from) : 0.0;
        const double b = std::trunc(at / span * n);
        return b >= n - 1 ? n - 1 : static_cast<uint32_t>(b);
    };
    const uint32_t first = bucket_of(std::max(p.time, from));
    // This is the last second the point covers, capped at to. The last >= first test stops the
    // loop when it lands before first.
    const uint32_t last = bucket_of(std::min(saturating_add(p.time, point_seconds(p)) - 1, to));
    // Each overlapped bucket gets the point's full value once, not a share by overlap, so buckets
    // hold plain means of the points touching them.
    for (uint32_t b = first; b <= last && last >= first; ++b) {
        buckets[b].total += a;
        buckets[b].count += 1;
        for (size_t i = 0; i < values.size() && i < sums.size(); ++i) sums[i][b] += values[i];
    }
}

}  // namespace

// Gives each app's time-weighted mean over the span: each figure times the point's seconds,
// summed, then divided by all seconds covered. Seconds where an app is absent still count, so 10%
// for 60 s, 40% for 30 s and absence for 30 s gives (6 + 12) / 120 = 0.15.
std::vector<AppShare> rank_history_apps(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric) {
    if (metric == ChartMetric::Network) return {};
    std::vector<double> totals(loaded.apps.size(), 0);
    std::vector<bool> added(loaded.apps.size(), false);
    double covered = 0;
    PresentMemory memory;
    for (const HistoryPoint& p : loaded.points) {
        // memory is stepped through every point in order, including those before the span.
        if (metric == ChartMetric::Memory) memory.step(p);
        if (!point_overlaps(p, from, to)) continue;
        const auto w = static_cast<double>(point_seconds(p));
        covered += w;
        if (metric == ChartMetric::Memory) {
            // A memory share is the app's bytes over the point's total, with the total taken as at
            // least 1 so it never divides by zero.
            const auto total = static_cast<double>(std::max<uint64_t>(p.memory_total, 1));
            for (const auto& [app, bytes] : memory.bytes()) {
                totals[app] += static_cast<double>(bytes) / total * w;
                added[app] = true;
            }
            continue;
        }
        for (const AppPoint& a : p.apps) {
            totals[a.app] += clean_figure(app_figure(a, metric)) * w;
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

// Makes one bucket per 6 device pixels, at least 2, so a width of 600 at scale 1.5 is 900 pixels
// and 150 buckets. A NaN, zero or negative width gives 2.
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
    // The span is at least 1 second so the bucket and position divisions never divide by zero.
    const double span = std::max<double>(static_cast<double>(to > from ? to - from : 0), 1);
    const bool network = metric == ChartMetric::Network;
    const size_t count = network ? 2 : chosen.size();
    std::vector<Bucket> totals(buckets);
    std::vector<std::vector<double>> sums(count, std::vector<double>(buckets, 0));
    PresentMemory memory;
    std::vector<double> values;
    for (const HistoryPoint& p : loaded.points) {
        if (metric == ChartMetric::Memory) memory.step(p);
        if (!point_overlaps(p, from, to)) continue;
        values.clear();
        if (network) {
            values = {clean_figure(p.net_down), clean_figure(p.net_up)};
        } else if (metric == ChartMetric::Memory) {
            const auto total = static_cast<double>(std::max<uint64_t>(p.memory_total, 1));
            for (const ChosenSeries& c : chosen) values.push_back(static_cast<double>(memory.of(c.app)) / total);
        } else {
            for (const ChosenSeries& c : chosen) {
                double v = 0;
                // An app missing from a point gives 0 for it; if it appears twice, the last entry
                // wins.
                for (const AppPoint& a : p.apps)
                    if (a.app == c.app) v = clean_figure(app_figure(a, metric));
                values.push_back(v);
            }
        }
        spread_record_over_buckets(metric, from, to, span, buckets, totals, sums, p, values);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ChartSeries> series;
    // A series' bucket value is its sum over the points counted there divided by their count.
    // Buckets that no point reached stay NaN.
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
    // Everything else is the bucket's whole mean less the chosen apps' means, never below 0, so a
    // whole of 50 with apps at 30 and 15 leaves 5.
    std::vector<float> rest(buckets, nan);
    for (uint32_t b = 0; b < buckets; ++b) {
        if (totals[b].count <= 0) continue;
        float apps = 0;
        for (size_t i = 0; i < chosen.size(); ++i) apps += series[i].values[b];
        rest[b] = std::max(static_cast<float>(totals[b].total / totals[b].count) - apps, 0.0f);
    }
    series.push_back({"Everything else", "Everything else", std::move(rest), everything_else_colour});
    return series;
}

std::vector<TimeLabel> history_time_labels(uint64_t from, uint64_t to, HistoryRange range, float plot_left,
                                           float plot_width, const LocalClock& clock) {
    std::vector<TimeLabel> labels;
    const uint64_t length = to > from ? to - from : 0;
    // Makes four labels at the quarters of the span, then "now" at the right edge. With a length
    // of 10 and k of 3, the step is 2 * 3 + 2 * 3 / 4 = 7, which is 30 / 4 truncated. A time the
    // clock cannot place keeps its position with empty text.
    for (uint64_t k = 0; k < 4; ++k) {
        // k * length / 4 without overflow.
        const uint64_t t = from + (length / 4) * k + (length % 4) * k / 4;
        TimeLabel label;
        if (const std::optional<LocalTime> local = local_time_of_unix(t, clock)) {
            const std::string hm = fmt::format("{:02}:{:02}", local->hour, local->minute);
            // Hour and Day show hours and minutes, Week adds the weekday, and longer ranges show
            // day and month.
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
    // kind orders the moments: rule actions are 0, other actions 1 and app starts 2.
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
        // Actions outside the span are dropped before their position is taken, so t - from cannot
        // wrap.
        if (t < from || t > to) continue;
        if (action.by_rule) moments.push_back({fmt::format("Rule: {}", action.text), position_of(t), 0});
        else moments.push_back({action.text, position_of(t), 1});
    }
    std::map<uint32_t, uint64_t> starts;
    for (const HistoryPoint& p : loaded.points) {
        // Only points inside the span and not first in their file count, and only chosen apps are
        // noted. A later point overwrites an app's earlier start.
        if (p.first_in_file || p.time < from || p.time > to) continue;
        for (const uint32_t app : p.started)
            if (std::any_of(chosen.begin(), chosen.end(), [&](const ChosenSeries& c) { return c.app == app; }))
                starts[app] = p.time;
    }
    for (const auto& [app, t] : starts)
        moments.push_back({fmt::format("{} started", short_series_name(loaded.apps[app].name)), position_of(t), 2});
    std::erase_if(moments, [](const Moment& m) { return !(m.position >= 0 && m.position <= 1); });
    // Moments sort by kind, then right to left within a kind, so rule actions and the newest
    // moments claim room first.
    std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.position > b.position;
    });

    std::vector<MarkerLabel> placed;
    std::vector<float> rights;
    for (const Moment& m : moments) {
        // At most four labels are placed, and a moment whose range overlaps one already placed is
        // skipped, not moved.
        if (placed.size() >= 4) break;
        // The ring stands at the moment, inside the plot; a label too long for the room to its
        // right is cut there (the window shortens it with an ellipsis).
        const float x = std::clamp(m.position * plot_width - 5, 0.0f, std::max(plot_width - 9, 0.0f));
        // The range runs from x past the text at size 11 plus 31 pixels. It is held to the plot's
        // right edge but is at least 9 wide: in a 400-wide plot a moment at 0.5 gets x 195, and a
        // 60-pixel text ends at 286.
        const float right = std::min(x + estimate_text_width(m.text, 11) + 15 + 16, std::max(plot_width, x + 9));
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

std::vector<ChosenSeries> choose_history_series(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric,
                                        std::optional<uint32_t> selected, const std::vector<AppShare>& ranking,
                                        HistoryPageKept& kept) {
    // The flag is cleared first, so the Network return leaves it false with series_slots
    // untouched.
    kept.slots_changed = false;
    if (metric == ChartMetric::Network) return {};
    std::vector<std::string> wanted;
    if (selected) {
        wanted.push_back(loaded.apps[*selected].key);
    } else {
        // Without a selection an app needs a share of at least 0.005. For Disk the bar is 0.5% of
        // the span's average disk figure but at least 1024, or 1024 when there is no average.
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
    // Each filled slot becomes a series for the first app with its key, and a key that no loaded
    // app carries yields none.
    for (const auto& [slot, key] : kept.series_slots.filled()) {
        for (uint32_t i = 0; i < loaded.apps.size(); ++i) {
            if (loaded.apps[i].key != key) continue;
            chosen.push_back({slot + 1, i, loaded.apps[i].name});
            break;
        }
    }
    return chosen;
}

std::vector<LegendEntry> history_legend_entries(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                        const std::vector<ChartSeries>& series, ChartMetric metric,
                                        const std::vector<ChosenSeries>& chosen, const std::vector<AppShare>& ranking) {
    // averages lines up with series: Down and Up for Network, otherwise one per chosen app
    // followed by Everything else.
    std::vector<std::optional<double>> averages;
    if (metric == ChartMetric::Network) {
        const auto net = [](double HistoryPoint::*field) {
            return [field](const HistoryPoint& p) { return p.net ? std::optional<double>(p.*field) : std::nullopt; };
        };
        // Network averages come only from points that have network figures.
        averages = {span_average(loaded, from, to, net(&HistoryPoint::net_down)),
                    span_average(loaded, from, to, net(&HistoryPoint::net_up))};
    } else {
        const std::optional<double> whole =
            span_average(loaded, from, to, [metric](const HistoryPoint& p) { return point_value(p, metric); });
        double apps = 0;
        for (const ChosenSeries& c : chosen) {
            double value = 0;
            // An app's figure is its ranking share, 0 when unranked. Everything else is the whole
            // average less their sum, never below 0, and every entry is blank when the span has no
            // whole average.
            for (const AppShare& share : ranking)
                if (share.app == c.app) value = share.value;
            apps += value;
            averages.push_back(whole ? std::optional<double>(value) : std::nullopt);
        }
        averages.push_back(whole ? std::optional<double>(std::max(*whole - apps, 0.0)) : std::nullopt);
    }
    std::vector<LegendEntry> entries;
    // Entries run from the last series to the first, so Everything else leads.
    for (size_t i = series.size(); i-- > 0;) {
        std::string text;
        if (i < averages.size() && averages[i]) text = metric_text(metric, static_cast<float>(*averages[i]));
        entries.push_back({series[i].short_name, series[i].colour, std::move(text)});
    }
    return entries;
}
