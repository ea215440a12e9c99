/*
 * Turns the samples and worker records of a finished speed run into the stored SpeedResult. Each
 * phase's figures come from a measuring window that skips a warm-up at the start. When the budget
 * ran out early, the window also ends at the finish time. Bytes inside the window are interpolated
 * from the cumulative samples through bytes_at. Non-finite values are filtered out before lows,
 * highs, jitter and medians are taken, and sane turns bad figures into 0 before they are stored.
 */
#include "benchmarks/speedtest_figures.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

struct Window {
    double start = 0;
    double end = 0;
};

std::optional<Window> measuring_window(const PhaseResult& phase) {
    if (phase.samples.empty()) return std::nullopt;
    const PhaseSample& last = phase.samples.back();
    // There is no window unless the last sample has a positive time and moved bytes.
    if (last.seconds <= 0 || last.bytes == 0) return std::nullopt;
    double end = last.seconds;
    if (phase.has_finish) {
        const double f = phase.finish_s;
        // The finish time replaces the end only if at least half a second remains after the
        // warm-up. f=3 gives a start of 1 and 2 s measured. f=0.8 gives a start of 0.4, leaving
        // 0.4 s, so it is ignored.
        if (f > 0 && f < end && f - std::min(f * 0.5, 1.0) >= 0.5) end = f;
    }
    // The warm-up is half the window, capped at one second. A 60 s phase measures from 1 s to 60
    // s, and a 1.2 s phase from 0.6 s.
    const double start = std::min(end * 0.5, 1.0);
    if (start >= end) return std::nullopt;
    return Window{start, end};
}

double bits_between(const PhaseResult& phase, double from, double to) {
    // Clamped at 0 so a non-increasing interpolation never yields a negative speed. Multiplying by
    // 8 turns bytes into bits.
    return std::max(bytes_at(phase.samples, to) - bytes_at(phase.samples, from), 0.0) * 8;
}

std::vector<double> finite(const std::vector<double>& values) {
    std::vector<double> kept;
    for (double v : values) {
        if (std::isfinite(v)) kept.push_back(v);
    }
    return kept;
}

std::optional<double> lowest(const std::vector<double>& values) {
    const std::vector<double> kept = finite(values);
    if (kept.empty()) return std::nullopt;
    return *std::min_element(kept.begin(), kept.end());
}

std::optional<double> highest(const std::vector<double>& values) {
    const std::vector<double> kept = finite(values);
    if (kept.empty()) return std::nullopt;
    return *std::max_element(kept.begin(), kept.end());
}

// The last sample's time when a worker was turned away with 429 before 59.5 s.
std::optional<double> cut_short(const PhaseResult& phase) {
    // Only a phase that ended before 59.5 s and has a worker error ending in " 429" counts. That
    // suffix comes from the "the service answered {}" error text.
    if (phase.samples.empty() || phase.samples.back().seconds >= 59.5) return std::nullopt;
    for (const WorkerResult& w : phase.workers) {
        if (w.error && w.error->ends_with(" 429")) return phase.samples.back().seconds;
    }
    return std::nullopt;
}

// Figures that are not finite, or negative, count as 0.
std::optional<double> sane(std::optional<double> v) {
    if (v && (!std::isfinite(*v) || *v < 0)) return 0.0;
    return v;
}

int64_t total_order(double value) {
    const auto bits = std::bit_cast<int64_t>(value);
    // Maps a double's bits to an integer that sorts in numeric order. For negatives the magnitude
    // bits are flipped, so larger magnitudes sort lower. -0.0 becomes -1 and sorts just below
    // +0.0, which stays 0.
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

std::optional<double> phase_average_speed(const PhaseResult& phase) {
    const std::optional<Window> w = measuring_window(phase);
    if (!w) return std::nullopt;
    // Bits moved in the window divided by its length in seconds, giving bits per second.
    return bits_between(phase, w->start, w->end) / (w->end - w->start);
}

std::vector<double> per_second_speeds(const PhaseResult& phase) {
    const std::optional<Window> w = measuring_window(phase);
    if (!w) return {};
    // Counts the whole seconds from the window start and leaves out a trailing part second. A
    // window from 1 to 60.4 gives 59 speeds, each the bits of a one-second slice.
    const auto n = static_cast<size_t>(std::floor(w->end - w->start));
    // Under two whole seconds, the single value is the window average. So the list is never empty
    // when a window exists.
    if (n < 2) return {bits_between(phase, w->start, w->end) / (w->end - w->start)};
    std::vector<double> speeds;
    for (size_t i = 0; i < n; ++i)
        speeds.push_back(bits_between(phase, w->start + static_cast<double>(i), w->start + static_cast<double>(i + 1)));
    return speeds;
}

std::optional<double> speed_jitter(const std::vector<double>& values) {
    const std::vector<double> kept = finite(values);
    if (kept.size() < 2) return std::nullopt;
    double sum = 0;
    for (size_t i = 1; i < kept.size(); ++i) sum += std::fabs(kept[i] - kept[i - 1]);
    // Mean of the n-1 steps between neighbours. Values 10, 14, 12 give (4+2)/2 = 3.
    return sum / static_cast<double>(kept.size() - 1);
}

std::optional<double> median_finite(const std::vector<double>& values) {
    std::vector<double> kept = finite(values);
    if (kept.empty()) return std::nullopt;
    // Sorted by total_order, which gives a strict ordering for any bit pattern.
    std::sort(kept.begin(), kept.end(), [](double a, double b) { return total_order(a) < total_order(b); });
    const size_t mid = kept.size() / 2;
    if (kept.size() % 2 == 1) return kept[mid];
    // Even counts average the two middle values, so 1, 3, 5, 7 gives 4.
    return (kept[mid - 1] + kept[mid]) * 0.5;
}

uint64_t sum_transfer_bytes(const SpeedRun& run) {
    uint64_t total = 0;
    for (const PhaseResult* phase : {&run.download, &run.upload}) {
        for (const WorkerResult& w : phase->workers) total += w.bytes;
    }
    return total;
}

SpeedResult speed_statistics(const SpeedRun& run, uint64_t time, uint64_t link, bool wifi) {
    SpeedResult r;
    r.time = time;
    r.down = sane(phase_average_speed(run.download));
    r.up = sane(phase_average_speed(run.upload));
    // The delay is the mean of the finite delays. With none it stays empty.
    const std::vector<double> delays = finite(run.delays);
    if (!delays.empty()) {
        double sum = 0;
        for (double d : delays) sum += d;
        r.delay = sane(sum / static_cast<double>(delays.size()));
    }
    // Jitter takes the raw list, because speed_jitter drops the non-finite values itself.
    r.jitter = sane(speed_jitter(run.delays));
    r.down_s = per_second_speeds(run.download);
    r.up_s = per_second_speeds(run.upload);
    r.down_low = sane(lowest(r.down_s));
    r.down_high = sane(highest(r.down_s));
    r.up_low = sane(lowest(r.up_s));
    r.up_high = sane(highest(r.up_s));
    r.delay_low = sane(lowest(run.delays));
    r.delay_high = sane(highest(run.delays));
    r.down_cut_s = cut_short(run.download);
    r.up_cut_s = cut_short(run.upload);
    r.places = run.places;
    r.down_from = run.download_service;
    r.up_from = run.upload_service;
    r.used = sum_transfer_bytes(run);
    r.link = link;
    r.wifi = wifi;
    return r;
}

SpeedLink speed_test_link(const std::vector<NetworkAdapter>& adapters) {
    for (const NetworkAdapter& a : adapters) {
        // The first match in adapter order wins. Adapters of kind Other, and those with a zero
        // link speed, are skipped.
        if (a.connected && a.link_bits_per_second != 0 && a.kind != AdapterKind::Other)
            return {a.link_bits_per_second, a.kind == AdapterKind::WiFi};
    }
    return {};
}
