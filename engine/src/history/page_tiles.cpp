// The History page's header line and tiles (see page_tiles.h).
#include "history/page_tiles.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "history/span_figures.h"

namespace {

// The tiles' share text: whole per cent from 1 % on.
std::string tile_share_text(double share) {
    // share is a fraction, so 0.5 gives "50%". Below 1% the general percent text is used, so small
    // figures do not read as 0%.
    if (share >= 0.01) return fmt::format("{:.0f}%", share * 100);
    return percent_text(static_cast<float>(share));
}

}  // namespace

std::string history_header_text(const HistoryStats& stats, std::optional<uint64_t> earliest, const LocalClock& clock) {
    std::string first = "History is kept on this PC.";
    if (earliest)
        first = fmt::format("History from {} is kept on this PC, {}.", format_day_and_time(*earliest, clock),
                            format_bytes(stats.folder_size));
    // Notes on left-out data and clock jumps follow the first sentence.
    for (const std::string& left_out : stats.left_out) first += " " + left_out;
    if (!stats.clock_jump.empty()) first += " " + stats.clock_jump;
    if (stats.last_write_failed) {
        // A failed write replaces the cost sentence, and the error text gets a closing period.
        std::string line = fmt::format("{} Varnoke could not write to its history folder last time it tried.", first);
        if (std::string why = stats.last_write_error; !why.empty()) {
            if (!why.ends_with('.')) why += '.';
            line += " " + why;
        }
        return line;
    }
    const std::string time = stats.time_spent < 0.1 ? "under 0.1 s" : fmt::format("{:.1f} s", stats.time_spent);
    // 104,857 bytes is a tenth of 1,048,576.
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
    // The length is at least 1, so a zero-length span does not divide by zero.
    const double length = static_cast<double>(std::max<uint64_t>(to > from ? to - from : 0, 1));
    const auto slot_of = [&](uint64_t t) {
        const double at = static_cast<double>(t > from ? t - from : 0) / length * slots;
        // Maps a time to one of 60 equal slots, clamped to the last. Over 3600 s each slot covers
        // 60 s, and from+125 falls in slot 2.
        return std::min<size_t>(at >= static_cast<double>(slots) ? slots - 1 : static_cast<size_t>(at), slots - 1);
    };
    for (const HistoryPoint& p : loaded.points) {
        if (!point_overlaps(p, from, to)) continue;
        const uint64_t end = saturating_add(p.time, p.seconds);
        if (end == 0) continue;
        // A point adds to every slot from its start to its last second, cut to the span.
        const size_t first = slot_of(std::max(p.time, from)), last = slot_of(std::min(end - 1, to));
        for (size_t i = first; i <= last; ++i) {
            Slot& b = bins[i];
            ++b.count;
            b.sum[0] += p.cpu;
            b.sum[1] += p.memory_total == 0 ? 0.0 : static_cast<double>(p.memory_used) / static_cast<double>(p.memory_total);
            b.sum[2] += p.disk;
            // GPU and network are counted apart from the rest, so slots lacking them do not pull
            // their means down.
            if (p.gpu) b.sum[3] += *p.gpu, ++b.gpu_count;
            if (p.net) b.sum[4] += p.net_down + p.net_up, ++b.net_count;
        }
    }
    std::array<std::vector<double>, 5> means;
    for (const Slot& b : bins) {
        for (size_t m = 0; m < 3; ++m)
            if (b.count > 0) means[m].push_back(b.sum[m] / b.count);
        // A slot with no figure adds no value. A series can therefore be shorter than 60, and its
        // gaps close up.
        if (b.gpu_count > 0) means[3].push_back(b.sum[3] / b.gpu_count);
        if (b.net_count > 0) means[4].push_back(b.sum[4] / b.net_count);
    }
    // Disk and network are divided by their largest slot mean. That largest value is at least
    // 1,048,576 for disk and 262,144 for network, so a quiet span does not fill the tile. For
    // example, a disk peak of 524,288 draws at 0.5.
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
        // Gives a time-weighted average, with each point weighed by its point_seconds. For
        // example, 0.2 over 10 s and 0.6 over 30 s give 20/40, which is 0.5, or "50%".
        for (const HistoryPoint& p : loaded.points) {
            if (!point_overlaps(p, from, to)) continue;
            const std::optional<double> value = point_value(p, metric);
            if (!value) continue;
            const double v = clean_figure(*value);
            const auto w = static_cast<double>(point_seconds(p));
            covered += w;
            weighted += v * w;
            peak = std::max(peak, v);
        }
        ChartCardRow tile;
        tile.title = chart_metric_names[m];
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
