/*
 * Turns raw load samples into what the notification-area icon and the main window show.
 * push_tray_series appends capped 0..1 shares to the processor and memory series.
 * recent_load_percent averages the tail of a series into a whole percent, which the caller puts
 * into the tooltip facts and tray_graph_colour. tray_graph_points maps the newest processor shares
 * onto the icon's square. load_sentence_text and memory_trim_due share no state with the rest.
 */
#include "settings/tray.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/sizes.h"
#include "base/text.h"
#include "base/wide.h"

std::optional<uint32_t> recent_load_percent(std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    // Only the newest three values count; for [0.1, 0.2, 0.3, 0.4, 0.5] the mean is 0.4, giving
    // 40, and lround turns 0.125 into 13.
    const std::span<const double> last = values.last(std::min<size_t>(values.size(), 3));
    double sum = 0;
    for (const double v : last) sum += v;
    const double mean = sum / static_cast<double>(last.size());
    // A NaN anywhere in the tail makes the sum NaN, so 0 is returned instead of passing NaN to
    // lround.
    if (std::isnan(mean)) return 0u;
    return static_cast<uint32_t>(std::lround(std::clamp(mean, 0.0, 1.0) * 100));
}

bool memory_trim_due(std::optional<std::chrono::steady_clock::time_point> last_trim,
                     std::chrono::steady_clock::time_point now) {
    // With no earlier trim it is due at once; at exactly 10 seconds after the last one it is due
    // again.
    return !last_trim || now - *last_trim >= std::chrono::seconds(10);
}

namespace {

// Keeps every stored share in 0..1: 1.4 becomes 1, -0.2 becomes 0, NaN becomes 0.
double share(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

void push_capped(std::deque<double>& values, double value) {
    // Dropping the oldest before appending keeps at most 60 entries, oldest at the front.
    if (values.size() == 60) values.pop_front();
    values.push_back(value);
}

// Callers must have checked memory_percent, which is dereferenced; below 1 GiB the sizes are whole
// MB (256 of 512 MB), otherwise GB with one decimal.
std::string memory_line(const TrayTooltipFacts& f) {
    std::string line = fmt::format("Memory {}%", *f.memory_percent);
    if (!f.memory_total) return line;
    constexpr double gib = 1024.0 * 1024 * 1024;
    const double used = static_cast<double>(f.memory_used), total = static_cast<double>(*f.memory_total);
    if (*f.memory_total < static_cast<uint64_t>(gib))
        return line + fmt::format(": {:.0f} of {:.0f} MB", used / (1024 * 1024), total / (1024 * 1024));
    return line + fmt::format(": {:.1f} of {:.1f} GB", used / gib, total / gib);
}

}  // namespace

void push_tray_series(TraySeries& series, double processor_share, uint64_t memory_used, uint64_t memory_total) {
    push_capped(series.processor, share(processor_share));
    // A zero total would divide by zero, so the memory share is 0 instead.
    push_capped(series.memory, memory_total == 0 ? 0.0
                                                 : share(static_cast<double>(memory_used) /
                                                         static_cast<double>(memory_total)));
}

std::string tray_tooltip(const TrayTooltipFacts& f) {
    std::vector<std::string> lines{"Varnoke"};
    if (f.processor_percent) {
        std::string processor = fmt::format("Processor {}%", *f.processor_percent);
        // The busiest program is named only when it has a name and rounds to at least 1%; a share
        // of 0.004 rounds to 0 and is left out.
        const long busiest = std::lround(f.busiest_share * 100);
        if (!f.busiest_name.empty() && busiest >= 1) processor += fmt::format(". Busiest: {} {}%", f.busiest_name, busiest);
        lines.push_back(processor);
        if (f.memory_percent) lines.push_back(memory_line(f));
        std::vector<std::string> load;
        // std::max keeps a negative GPU reading from showing below 0%; the disk part is always
        // present, so this line is never empty.
        if (f.gpu_load) load.push_back(fmt::format("GPU {}%", std::max(0L, std::lround(*f.gpu_load * 100))));
        load.push_back(fmt::format("Disk {}", format_mb(f.disk_bytes_per_second)));
        lines.push_back(join_texts(load, ". "));
        std::vector<std::string> heat;
        if (f.processor_celsius) heat.push_back(fmt::format("Processor {} °C", std::lround(*f.processor_celsius)));
        if (f.gpu_celsius) heat.push_back(fmt::format("GPU {} °C", std::lround(*f.gpu_celsius)));
        if (!heat.empty()) lines.push_back(join_texts(heat, ". "));
    }
    while (lines.size() > 1 && utf8_to_utf16(join_texts(lines, "\n")).size() > 127) lines.pop_back();
    return join_texts(lines, "\n");
}

std::string load_sentence_text(bool has_rates, float processor_share, uint64_t memory_used, uint64_t memory_total) {
    if (!has_rates) return "Reading what is running.";
    // A NaN share reads as 0, the idle phrase; a share of 0.30 gives 30, which falls in the 20..38
    // band, "About a quarter".
    const float p = std::isnan(processor_share) ? 0.0f : processor_share * 100.0f;
    const char* processor = p < 8    ? "The processor is nearly idle"
                            : p < 20 ? "The processor is lightly used"
                            : p < 38 ? "About a quarter of the processor is in use"
                            : p < 62 ? "About half of the processor is in use"
                            : p < 85 ? "Most of the processor is in use"
                                     : "The processor is flat out";
    // Without a memory total the sentence names the processor alone.
    if (memory_total == 0) return fmt::format("{}.", processor);
    // For 6 GiB used of 8 GiB, m is 75, which lies in the 70..85 band, "memory is getting full".
    const double m = static_cast<double>(memory_used) / static_cast<double>(memory_total) * 100;
    const char* memory = m < 40   ? "plenty of memory free"
                         : m < 70 ? "memory is comfortably free"
                         : m < 85 ? "memory is getting full"
                                  : "memory is nearly full";
    return fmt::format("{}, {}.", processor, memory);
}

TrayColour tray_graph_colour(std::optional<uint32_t> processor_percent) {
    // A missing percent counts as 0; 85 and above, 50 to 84, and below 50 each get their own
    // colour.
    const uint32_t p = processor_percent.value_or(0);
    if (p >= 85) return {239, 91, 80};
    if (p >= 50) return {232, 163, 46};
    return {77, 159, 240};
}

std::vector<TrayPoint> tray_graph_points(const std::deque<double>& processor, int n) {
    // Only the newest 30 samples are drawn; step spreads 30 points from x = 1 to x = n - 1, e.g. n
    // = 16 gives a step of 14/29, about 0.48.
    n = std::clamp(n, 8, 256);
    const double edge = n;
    const double step = (edge - 2) / 29;
    const double bottom = edge - 1.5;
    const size_t k = std::min<size_t>(processor.size(), 30);
    // With no samples a flat line runs along the bottom from x = 1 to x = n - 1.
    if (k == 0) return {{1, bottom}, {edge - 1, bottom}};
    std::vector<TrayPoint> points;
    for (size_t i = 0; i < k; ++i) {
        const double v = share(processor[processor.size() - k + i]);
        // The newest point sits at x = n - 1, each older one a step to its left; share 0 lies at
        // bottom and share 1 at 0.16·n (2.56 for n = 16).
        points.push_back({(edge - 1) - static_cast<double>(k - 1 - i) * step, bottom - v * (bottom - 0.16 * edge)});
    }
    // One point cannot draw a line, so a copy one step to the left at the same height makes a
    // short flat segment.
    if (k == 1) points.insert(points.begin(), {points[0].x - step, points[0].y});
    return points;
}
