/*
 * Lays out a stacked area chart for one metric: render_stacked_chart sums the series per slot and
 * raises the peak to a floor. It then rounds the result up to a nice scale top with a unit, spaces
 * ticks at least 22 pixels apart and places the plot after the widest estimated label. The scaled
 * overload turns that layout into grid rectangles plus one filled band per series, stacked in
 * order, with separator strokes. SeriesSlots keeps chosen keys at fixed slot indices across
 * updates, and pick_chart_series chooses up to four keys, favouring those already in a slot. Text
 * widths throughout are estimated from per-character em widths, not measured.
 */
#include "history/charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

constexpr float plot_top = 6;
constexpr float below_plot = 22;
constexpr double smallest_normal = std::numeric_limits<double>::min();

// Rough widths in ems: narrow punctuation and i, j, l 0.30, wide letters 0.85, other capitals
// 0.66, digits 0.56, anything else, non-ASCII included, 0.55; "100%" comes to 2.53 em.
float char_em(char32_t c) {
    switch (c) {
        case ' ': case '!': case '\'': case ',': case '.': case ':': case 'i': case 'j': case 'l': case '|':
            return 0.30f;
        case '%': case 'M': case 'W': case 'm': case 'w':
            return 0.85f;
        case '(': case ')': case '/': case 'I': case 'f': case 'r': case 't':
            return 0.40f;
        default: break;
    }
    if (c >= 'A' && c <= 'Z') return 0.66f;
    if (c >= '0' && c <= '9') return 0.56f;
    return 0.55f;
}

struct Unit {
    const char* text;
    double divisor;
};

// The nice top of a scale in its unit, with the unit.
std::pair<double, Unit> nice_scale(ChartMetric metric, double top) {
    // Disk and network tops are bytes per second, shown in KB/s up to 500 KiB, MB/s up to 500 MiB,
    // else GB/s: 3,000,000 is 2.86 MB/s and rounds up to 5. The 1e-9 lets a top that is a nice
    // value plus rounding noise keep that value.
    if (metric == ChartMetric::Disk || metric == ChartMetric::Network) {
        Unit unit{" GB/s", 1'073'741'824};
        if (top / 1024 <= 500) unit = {" KB/s", 1024};
        else if (top / 1'048'576 <= 500) unit = {" MB/s", 1'048'576};
        const double y = top / unit.divisor - 1e-9;
        if (!std::isfinite(y)) return {1, unit};
        for (const double nice : {1, 2, 5, 10, 15, 20, 25, 50, 100, 250})
            if (nice >= y) return {nice, unit};
        return {500, unit};
    }
    // Other metrics are fractions shown as percent: a top of 0.37 is 37 and rounds up to 50%.
    const Unit unit{"%", 0.01};
    const double y = top * 100 - 1e-9;
    if (!std::isfinite(y)) return {5, unit};
    for (const double nice : {5, 10, 15, 20, 25, 50})
        if (nice >= y) return {nice, unit};
    return {100, unit};
}

double base_step(double nice_top) {
    if (nice_top <= 1) return 0.5;
    if (nice_top <= 5) return 1;
    if (nice_top <= 25) return 5;
    if (nice_top <= 100) return 25;
    if (nice_top <= 250) return 50;
    return 100;
}

// Ticks at least 22 pixels apart that divide the nice top evenly.
double tick_step(double nice_top, float plot_height) {
    // Tries the base, then 2, 3, … times it. For a top of 20 over 60 pixels, 5 gives 15 pixels,
    // while 10 divides 20 and gives 30, so 10 wins. A 0-pixel plot falls through to the top
    // itself, leaving ticks at 0 and the top only.
    const double base = base_step(nice_top);
    if (base * plot_height / nice_top >= 22) return base;
    for (int k = 2;; ++k) {
        const double candidate = base * k;
        if (candidate >= nice_top - 1e-9) return nice_top;
        const double parts = nice_top / candidate;
        if (std::fabs(parts - std::round(parts)) <= 1e-6 && candidate * plot_height / nice_top >= 22) return candidate;
    }
}

std::string tick_text(double number, const char* unit) {
    // Zero has no unit; whole numbers print without decimals, as "25%", others with one, as "0.5
    // MB/s".
    if (number == 0) return "0";
    if (std::fabs(number - std::round(number)) <= 1e-6) return fmt::format("{}{}", std::round(number), unit);
    return fmt::format("{:.1f}{}", number, unit);
}

}  // namespace

float estimate_text_width(std::string_view text, float font_size) {
    float ems = 0;
    // The loop has no increment of its own; pos moves only through next_code_point.
    for (size_t pos = 0; pos < text.size();) ems += char_em(next_code_point(text, pos));
    return ems * font_size;
}

StackedChart render_stacked_chart(const std::vector<ChartSeries>& series, ChartMetric metric, float width,
                                  float height) {
    double peak = 0;
    // The peak is the largest sum of positive values in one slot; the first series sets the slot
    // count and shorter series add 0.
    const size_t slots = series.empty() ? 0 : series.front().values.size();
    for (size_t i = 0; i < slots; ++i) {
        double sum = 0;
        for (const ChartSeries& s : series) {
            const float v = i < s.values.size() ? s.values[i] : 0.0f;
            if (v > 0) sum += v;
        }
        peak = std::max(peak, sum);
    }
    // Floors keep tiny values on at least this scale: 5% for processor and GPU, 25% memory, 1
    // MiB/s disk, 64 KiB/s network.
    double floor = 0.05;
    if (metric == ChartMetric::Memory) floor = 0.25;
    else if (metric == ChartMetric::Disk) floor = 1'048'576;
    else if (metric == ChartMetric::Network) floor = 65'536;
    const double top = std::isfinite(peak) ? std::max(peak, floor) : floor;
    const auto [nice_top, unit] = nice_scale(metric, top);

    StackedChart chart;
    chart.plot_height = std::max(height - plot_top - below_plot, 0.0f);
    const double step = tick_step(nice_top, chart.plot_height);
    // The top back in the series' units, 50% as 0.5 or 5 MB/s as 5,242,880; the smallest normal
    // double keeps divisions by it finite.
    chart.scale_top = std::max(nice_top * unit.divisor, smallest_normal);
    const auto n = static_cast<int>(std::lround(nice_top / step));
    float widest = 0;
    // Height 150 gives a plot of 122; a 50% top steps by 25 (61 pixels), so "0", "25%" and "50%"
    // sit at y 128, 67 and 6.
    for (int m = 0; m <= n; ++m) {
        const double tick = m * step;
        ChartTick label;
        label.text = tick_text(tick, unit.text);
        label.y = static_cast<float>((1 - std::clamp(tick * unit.divisor / chart.scale_top, 0.0, 1.0)) * chart.plot_height +
                                     plot_top);
        widest = std::max(widest, estimate_text_width(label.text, 11));
        chart.ticks.push_back(std::move(label));
    }
    // "50%" is about 21.7 wide at 11, so the plot starts at round(33.7) = 34; it never starts
    // before 24.
    chart.plot_left = std::round(std::max(12 + widest, 24.0f));
    chart.plot_width = std::max(width - chart.plot_left - 4, 0.0f);
    return chart;
}

// Only the first slots_.size() wanted keys count. Unwanted keys are cleared first, then each new
// key takes the first empty slot, so kept keys stay put: [a, b, c] with wanted [c, d] becomes [d,
// empty, c]. A key listed twice takes one slot.
void SeriesSlots::assign(const std::vector<std::string>& wanted) {
    const size_t counted = std::min<size_t>(wanted.size(), slots_.size());
    const auto first = wanted.begin();
    const auto last = wanted.begin() + static_cast<ptrdiff_t>(counted);
    for (std::optional<std::string>& slot : slots_)
        if (slot && std::find(first, last, *slot) == last) slot.reset();
    for (auto key = first; key != last; ++key) {
        if (contains(*key)) continue;
        for (std::optional<std::string>& slot : slots_) {
            if (!slot) {
                slot = *key;
                break;
            }
        }
    }
}

bool SeriesSlots::contains(std::string_view key) const {
    return std::any_of(slots_.begin(), slots_.end(), [&](const auto& slot) { return slot && *slot == key; });
}

// Each view points into a slot's string and stays valid until assign changes that slot.
std::vector<std::pair<uint32_t, std::string_view>> SeriesSlots::filled() const {
    std::vector<std::pair<uint32_t, std::string_view>> out;
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]) out.emplace_back(i, *slots_[i]);
    return out;
}

std::vector<std::string> pick_chart_series(const std::vector<ChartCandidate>& candidates, const SeriesSlots& slots,
                                           double threshold) {
    struct Scored {
        const ChartCandidate* candidate;
        double score;
    };
    std::vector<Scored> kept;
    // Only finite values above the threshold count; a key already in a slot scores 25% higher, so
    // a newcomer ranks above it only when more than 1.25 times as large.
    for (const ChartCandidate& c : candidates)
        if (std::isfinite(c.value) && c.value > threshold)
            kept.push_back({&c, slots.contains(c.key) ? c.value * 1.25 : c.value});
    std::sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.candidate->key < b.candidate->key;
    });
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const Scored& a, const Scored& b) { return a.candidate->key == b.candidate->key; }),
               kept.end());
    if (kept.size() > 4) kept.resize(4);
    // The winners are reordered by raw value: a shown key at 10 (score 12.5) beats a newcomer at
    // 12 for a place, yet is listed after it.
    std::sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.candidate->value != b.candidate->value) return a.candidate->value > b.candidate->value;
        return a.candidate->key < b.candidate->key;
    });
    std::vector<std::string> keys;
    for (const Scored& s : kept) keys.push_back(s.candidate->key);
    return keys;
}

std::string short_series_name(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> renames[] = {
        {"Windows Explorer", "Explorer"},
        {"Microsoft Visual Studio", "Visual Studio"},
        {"Microsoft Edge WebView2", "WebView2"},
        {"Visual Studio Code", "VS Code"},
    };
    for (const auto& [from, to] : renames)
        if (name == from) return std::string(to);
    // Exact renames come first, before trimming; a maker prefix is dropped only if something is
    // left.
    std::string_view trimmed = trim_white_space(name);
    for (const std::string_view maker : {"Microsoft ", "Google ", "Mozilla ", "Adobe ", "Apple ", "Valve "}) {
        if (!trimmed.starts_with(maker)) continue;
        const std::string_view rest = trim_white_space(trimmed.substr(maker.size()));
        if (!rest.empty()) trimmed = rest;
        break;
    }
    constexpr size_t longest = 16;
    // Longer names keep whole words up to 16 characters: "Alpha Beta Gamma Delta" becomes "Alpha
    // Beta Gamma"; a first word over 16 is cut to 16.
    if (char_count(trimmed) <= longest) return std::string(trimmed);
    std::string out;
    for (const std::string_view word : split_white_space(trimmed)) {
        const size_t length = char_count(out) + (out.empty() ? 0 : 1) + char_count(word);
        if (length > longest) break;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out.empty() ? truncate_chars(trimmed, longest) : out;
}

float estimated_legend_text_width(std::string_view text, bool strong) {
    return estimate_text_width(text, 13) * (strong ? 1.06f : 1.0f);
}

LegendLayout layout_legend(const std::vector<LegendEntry>& entries, float available_width,
                           const LegendTextWidth& text_width) {
    LegendLayout layout;
    float x = 0, y = 0;
    bool row_used = false;
    for (const LegendEntry& entry : entries) {
        // An item is the name plus 16, plus the value and a gap of 6 when there is one, capped at
        // the available width. With 200 available, name 50 and value 30 give 102; the next starts
        // at 120 and wraps to y = 22.
        const float v = entry.value_text.empty() ? 0 : std::ceil(text_width(entry.value_text, true));
        const float n = std::ceil(text_width(entry.short_name, false));
        const float value_part = v > 0 ? v + 6 : 0;
        const float item = std::min(n + 16 + value_part, std::max(available_width, 1.0f));
        // A row's first item stays even when too wide, so no row is empty.
        if (x + item > available_width && row_used) {
            y += 22;
            x = 0;
        }
        LegendRow row;
        row.name = entry.short_name;
        row.detail = entry.value_text;
        row.category = static_cast<int32_t>(entry.colour);
        // When the cap shrinks the item, only the name gives up width, never below 0.
        row.label_width = std::max(std::min(n, item - 16 - value_part), 0.0f);
        row.width = item;
        row.x = x;
        row.y = y;
        layout.rows.push_back(std::move(row));
        row_used = true;
        x += item + 18;
    }
    // The last row's top plus one 22-pixel row, or 0 with no entries.
    layout.height = entries.empty() ? 0 : y + 22;
    return layout;
}

std::string chart_summary_sentence(ChartMetric metric, const std::vector<std::string>& names, bool has_figures) {
    if (!has_figures) return "Measuring.";
    if (metric == ChartMetric::Network) return {};
    if (names.empty()) {
        switch (metric) {
            case ChartMetric::Processor:
                return "Nothing stands out. No app uses more than half a percent of the processor.";
            case ChartMetric::Memory: return "Measuring.";
            case ChartMetric::Disk: return "Nothing stands out. No app reads or writes much.";
            case ChartMetric::Gpu: return "Nothing stands out. No app uses more than half a percent of the GPU.";
            case ChartMetric::Network: break;
        }
        return {};
    }
    const std::string then = names.size() >= 2 ? ", then " + names[1] : std::string();
    switch (metric) {
        case ChartMetric::Processor: return names[0] + " is using the most" + then + ".";
        case ChartMetric::Memory: return names[0] + " holds the most memory" + then + ".";
        case ChartMetric::Disk: return names[0] + " is using the disk the most" + then + ".";
        case ChartMetric::Gpu: return names[0] + " is using the GPU the most" + then + ".";
        case ChartMetric::Network: break;
    }
    return {};
}

StackedChart render_stacked_chart(const std::vector<ChartSeries>& series, ChartMetric metric, float width,
                                  float height, float scale, const ChartPalette& palette, size_t slot_count) {
    // A drawing is added only when the plot exceeds one pixel each way and the picture is 8 to
    // 8192 pixels wide and 8 to 4096 tall.
    StackedChart chart = render_stacked_chart(series, metric, width, height);
    const long pixel_width = std::lround(width * scale), pixel_height = std::lround(height * scale);
    if (!(chart.plot_height > 1 && chart.plot_width > 1) || pixel_width < 8 || pixel_width > 8192 ||
        pixel_height < 8 || pixel_height > 4096)
        return chart;
    ChartDrawing drawing{static_cast<int32_t>(pixel_width), static_cast<int32_t>(pixel_height), {}};

    // Grid lines in whole pixels, the baseline in its own colour.
    const auto t = static_cast<int32_t>(std::max(std::lround(scale), 1L));
    const auto grid_x = static_cast<int32_t>(std::lround(scale * chart.plot_left));
    const auto grid_width = static_cast<int32_t>(std::max(std::lround(chart.plot_width * scale), 1L));
    for (size_t m = 0; m < chart.ticks.size(); ++m) {
        // Each rectangle is centred on its tick by half its thickness t; tick 0, the zero line,
        // takes colour 8.
        const auto top = static_cast<int32_t>(std::lround(chart.ticks[m].y * scale - static_cast<float>(t) / 2));
        drawing.steps.push_back(pixel_rect(grid_x, top, grid_width, t, palette_colour(palette, m == 0 ? 8 : 7)));
    }

    const size_t n = series.empty() ? 0 : series.front().values.size();
    // Points are right-aligned: with 60 slots and 40 values, index 0 sits in slot 20 and the
    // newest at the plot's right edge.
    const size_t slots = std::max(slot_count, n);
    if (slots < 2 || n == 0) {
        chart.drawing = std::move(drawing);
        return chart;
    }
    const float left = chart.plot_left, plot_width = chart.plot_width, plot_height = chart.plot_height;
    const float spacing = plot_width / static_cast<float>(slots - 1);
    auto x_at = [&](size_t k) { return static_cast<float>(slots - n + k) * spacing + left; };
    auto y_of = [&](float v) { return (1 - std::clamp(v, 0.0f, 1.0f)) * plot_height + chart.plot_top; };
    auto normalised = [&](const ChartSeries& s, size_t k) {
        return k < s.values.size() ? static_cast<float>(s.values[k] / chart.scale_top)
                                   : std::numeric_limits<float>::quiet_NaN();
    };
    // A series too short for index k yields NaN, and every series must be finite there, so any gap
    // splits the bands into separate runs.
    auto drawable = [&](size_t k) {
        return std::all_of(series.begin(), series.end(), [&](const ChartSeries& s) { return std::isfinite(normalised(s, k)); });
    };

    const PaintColour separator = palette_colour(palette, 6);
    for (size_t first = 0; first < n;) {
        if (!drawable(first)) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < n && drawable(last + 1)) ++last;
        // The x positions of the run; a lone index becomes a strip one slot wide.
        std::vector<float> xs;
        std::vector<size_t> at;
        if (first == last) {
            const float x = x_at(first), half = spacing / 2;
            xs = {std::max(x - half, left), std::min(x + half, left + plot_width)};
            at = {first, first};
        } else {
            for (size_t k = first; k <= last; ++k) {
                xs.push_back(x_at(k));
                at.push_back(k);
            }
        }
        // Each band's polygon runs along its upper edge left to right and back along the previous
        // band's upper edge; negative values add nothing. Colours outside 1 to 4 use 5, at alpha
        // 230.
        std::vector<float> lower(xs.size(), 0.0f), upper(xs.size());
        std::vector<std::vector<DrawPoint>> edges;
        for (const ChartSeries& s : series) {
            bool thick = false;
            for (size_t j = 0; j < xs.size(); ++j) {
                upper[j] = lower[j] + std::max(normalised(s, at[j]), 0.0f);
                // An edge is stroked only if its band is at least half a pixel tall somewhere.
                if ((upper[j] - lower[j]) * plot_height >= 0.5f) thick = true;
            }
            std::vector<DrawPoint> band;
            for (size_t j = 0; j < xs.size(); ++j) band.push_back({xs[j], y_of(upper[j])});
            if (thick) edges.push_back(band);
            for (size_t j = xs.size(); j-- > 0;) band.push_back({xs[j], y_of(lower[j])});
            std::vector<PathStep> path = polyline(band);
            path.push_back({PathVerb::Close, 0, 0, 0, 0});
            const int colour = s.colour >= 1 && s.colour <= 4 ? static_cast<int>(s.colour) : 5;
            drawing.steps.push_back(fill_path(std::move(path), solid_paint(with_alpha(palette_colour(palette, colour), 230)), scale));
            lower = upper;
        }
        // Separators come after all of the run's fills so no band covers them.
        for (const std::vector<DrawPoint>& edge : edges)
            drawing.steps.push_back(stroke_path(polyline(edge), separator, 2, LineCap::Butt, scale));
        first = last + 1;
    }
    chart.drawing = std::move(drawing);
    return chart;
}
