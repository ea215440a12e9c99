/*
 * Builds what the Now page shows from the live chart store and the latest snapshot: five tiles
 * with texts and mini graphs, the busy indicator, the chosen metric's stacked chart with its
 * legend and verdict, and the memory bar view. build_now_chart draws only when the store's
 * generation, the metric, the pixel size or the scheme differ from the drawing recorded in the
 * LiveCharts drawn_ fields. build_memory_view sets drawn_scheme to 2, so the next chart call
 * always draws afresh. Both builders choose the drawn apps, through live_chart_series or
 * memory_chart_entries, so either may change the slots and colours the other sees.
 */
#include "history/now_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"

namespace {

// Binary units: a MB here is 1,048,576 bytes and a GB is 1,073,741,824.
constexpr double mib = 1024.0 * 1024;
constexpr double gib = mib * 1024;
// Indexed by metric number 0 to 4, the same order now_tiles casts to ChartMetric.
constexpr const char* tile_titles[] = {"Processor", "Memory", "Disk", "GPU", "Network"};

// The newest value of a series, or 0 before any sample.
float newest(const std::vector<float>& ring) { return ring.empty() ? 0.0f : ring.back(); }

// Red in the low byte, then green, then blue; the top byte stays 0.
uint32_t packed(PaintColour c) { return c.red | (uint32_t{c.green} << 8) | (uint32_t{c.blue} << 16); }

// Takes a fraction and shows a percent: negatives count as 0, and NaN or anything under 0.05%
// shows "0%". Under 9.95 keeps one decimal, so 0.0423 gives "4.2%" and 0.5 gives "50%"; 9.96 goes
// to the whole-number branch, so it reads "10%" rather than "10.0%".
std::string share_text(double share) {
    const double p = std::max(share, 0.0) * 100;
    if (!(p >= 0.05)) return "0%";
    if (p < 9.95) return fmt::format("{:.1f}%", p);
    return fmt::format("{:.0f}%", p);
}

// Takes a percent, not a fraction; each band runs up to, but not including, its bound.
std::string processor_caption(float load_percent) {
    if (load_percent < 8) return "Nearly idle";
    if (load_percent < 20) return "Lightly used";
    if (load_percent < 38) return "A quarter in use";
    if (load_percent < 62) return "About half in use";
    if (load_percent < 85) return "Mostly in use";
    return "Fully in use";
}

// Use is partly hidden only when the snapshot counted refused GPU readings and the program runs
// without elevation.
bool gpu_hidden_use(const Snapshot& snapshot, bool elevated) { return snapshot.gpu_refused > 0 && !elevated; }

// metric is the tile index; the default branch is the network tile. The processor value is the
// newest sample, but its caption follows the mean of the newest three, so one spike does not
// change the words.
ChartCardRow tile_texts(const LiveCharts& charts, const Snapshot& snapshot, int metric, bool elevated) {
    ChartCardRow tile;
    tile.title = tile_titles[metric];
    switch (metric) {
        case 0:
            tile.value = fmt::format("{:.0f}%", newest(charts.cpu) * 100.0);
            tile.detail = processor_caption(recent_processor_load(charts) * 100);
            break;
        case 1: {
            tile.value = fmt::format("{:.0f}%", memory_fraction(snapshot) * 100.0);
            const auto used = static_cast<double>(snapshot.mem_used), total = static_cast<double>(snapshot.mem_total);
            // Totals below 1 GiB (2^30 bytes) read in whole MB, larger ones in GB with one
            // decimal.
            tile.detail = snapshot.mem_total <= 1'073'741'823 ? fmt::format("{:.0f} of {:.0f} MB", used / mib, total / mib)
                                                              : fmt::format("{:.1f} of {:.1f} GB", used / gib, total / gib);
            break;
        }
        case 2: {
            tile.value = format_mb(newest(charts.disk));
            const double rate = std::max(snapshot.io_per_sec, 0.0);
            // Under 0.05 MB/s, or a NaN rate, counts as quiet.
            if (!(rate / mib >= 0.05)) {
                tile.detail = "Quiet";
            } else {
                // The writing share of all traffic; for example 3 MB/s written of 4 gives 0.75,
                // "Mostly writing".
                const double writing = std::clamp(snapshot.write_per_sec / rate, 0.0, 1.0);
                tile.detail = writing < 0.33 ? "Mostly reading" : writing > 0.67 ? "Mostly writing" : "Reading and writing";
            }
            break;
        }
        case 3:
            if (!snapshot.gpu_valid) {
                tile.value = "Unknown";
                tile.detail = "Not reported on this PC";
            } else {
                tile.value = fmt::format("{:.0f}%", newest(charts.gpu) * 100.0);
                tile.detail = gpu_hidden_use(snapshot, elevated) ? "Your programs" : "Every program";
            }
            break;
        default:
            if (!snapshot.net_valid) {
                tile.value = "Unknown";
                tile.detail = "Not counted yet";
            } else {
                const double down = newest(charts.net_down);
                const double total = down + newest(charts.net_up);
                tile.value = format_kb_mb(total);
                // Under 0.5 KB/s combined, or NaN, counts as quiet, which also keeps the share
                // below from dividing by a zero total.
                if (!(std::max(total, 0.0) / 1024 >= 0.5)) {
                    tile.detail = "Quiet";
                } else {
                    const double share = down / total;
                    tile.detail = share > 0.67 ? "Mostly down" : share < 0.33 ? "Mostly up" : "Down and up";
                }
            }
            break;
    }
    // Before the first sample every tile's detail is replaced, the Unknown tiles' too.
    if (charts.cpu.empty()) tile.detail = "Measuring.";
    return tile;
}

// Rounds a length times the scale to whole pixels; NaN gives 0 and values beyond int32 are
// clamped.
int32_t pixel_length(float length, float scale) {
    const double v = std::round(static_cast<double>(length) * scale);
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}

// Processor, memory and GPU values are fractions shown as percents.
std::string legend_figure(ChartMetric metric, float value) {
    switch (metric) {
        case ChartMetric::Disk: return format_mb(value);
        case ChartMetric::Network: return format_kb_mb(value);
        default: return share_text(value);
    }
}

// sRGB channel to linear light.
double channel_to_linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Contrast ratio of two relative luminances, always 1 or more.
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

// Mean of the newest three samples, or of all when fewer; an empty store divides 0 by 1. For
// example two samples 0.2 and 0.4 give 0.3.
float recent_processor_load(const LiveCharts& charts) {
    const size_t n = charts.cpu.size();
    const size_t m = std::min<size_t>(n, 3);
    float sum = 0;
    for (size_t i = n - m; i < n; ++i) sum += charts.cpu[i];
    return sum / static_cast<float>(std::min<size_t>(std::max<size_t>(n, 1), 3));
}

float memory_fraction(const Snapshot& snapshot) {
    if (snapshot.mem_total == 0) return 0;
    return static_cast<float>(static_cast<double>(snapshot.mem_used) / static_cast<double>(snapshot.mem_total));
}

NowTiles now_tiles(const LiveCharts& charts, const Snapshot& snapshot, ChartMetric chosen, float scale,
                   const ChartPalette& palette, bool elevated) {
    // One value per metric in tile order, handed to render_mini_graph with that tile's series.
    static constexpr float floors[] = {0.1f, 0, 262'144, 0.1f, 65'536};
    NowTiles tiles;
    for (int m = 0; m < 5; ++m) {
        tiles.rows.push_back(tile_texts(charts, snapshot, m, elevated));
        const bool is_chosen = m == static_cast<int>(chosen);
        // The chosen tile gets palette colour 9 and 1.0, the others colour 10 and 0.8; colour 6
        // goes to every tile.
        tiles.pictures[static_cast<size_t>(m)] =
            render_mini_graph(live_series_values(charts, static_cast<ChartMetric>(m)), live_samples, scale,
                              packed(palette_colour(palette, is_chosen ? 9 : 10)), is_chosen ? 1.0f : 0.8f,
                              packed(palette_colour(palette, 6)), floors[m]);
    }
    return tiles;
}

// "Very busy" (3) at a processor mean of 85% or memory at 95%; "Busy" (2) at memory 85% or
// processor 50%; otherwise "Calm" (1).
BusyIndicator busy_indicator(const LiveCharts& charts, const Snapshot& snapshot) {
    const float e = recent_processor_load(charts), f = memory_fraction(snapshot);
    BusyIndicator busy;
    if (e >= 0.85f || f >= 0.95f) busy = {"Very busy", 3};
    else if (f >= 0.85f || e >= 0.5f) busy = {"Busy", 2};
    else busy = {"Calm", 1};
    // Before any sample the caption goes but the level stays.
    if (charts.cpu.empty()) busy.caption.clear();
    return busy;
}

// Each finite value becomes the mean of the finite values among itself and the two before it;
// non-finite values stay as they are, so gaps survive. For example {1, NaN, 4} gives {1, NaN,
// 2.5}. count is at least 1, since values[i] itself is finite.
std::vector<float> trailing_mean(const std::vector<float>& values) {
    std::vector<float> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            out[i] = values[i];
            continue;
        }
        float sum = 0;
        int count = 0;
        for (size_t j = i >= 2 ? i - 2 : 0; j <= i; ++j)
            if (std::isfinite(values[j])) sum += values[j], ++count;
        out[i] = sum / static_cast<float>(count);
    }
    return out;
}

std::optional<NowChart> build_now_chart(LiveCharts& charts, const Snapshot& snapshot, const NowChartInput& input) {
    // A scale under 0.5 is raised to 0.5.
    const float scale = std::max(input.scale, 0.5f);
    const int32_t pixel_width = pixel_length(input.width, scale), pixel_height = pixel_length(input.height, scale);
    const auto metric = static_cast<int32_t>(input.metric);
    const uint8_t scheme = input.palette[0];
    // Nothing new since the recorded drawing and the same metric, pixel size and scheme: returns
    // none and leaves the store as it is. drawn_scheme 2 forces a drawing.
    if (charts.generation <= charts.drawn_generation && charts.drawn_scheme != 2 && metric == charts.drawn_metric &&
        pixel_width == charts.drawn_width && pixel_height == charts.drawn_height && scheme == charts.drawn_scheme)
        return std::nullopt;
    // Recorded before building, so a repeat of this call with nothing new skips.
    charts.drawn_metric = metric;
    charts.drawn_width = pixel_width;
    charts.drawn_height = pixel_height;
    charts.drawn_scheme = scheme;
    charts.drawn_generation = charts.generation;

    // Choosing the series may change the drawn apps; it comes before active_chart_apps, which
    // reads that choice.
    std::vector<ChartSeries> series = live_chart_series(charts, input.metric);
    const bool samples = !charts.cpu.empty();
    const bool no_gpu = input.metric == ChartMetric::Gpu && !charts.gpu_reported;
    const std::string admin_note =
        input.metric == ChartMetric::Gpu && gpu_hidden_use(snapshot, input.elevated)
            ? "Without administrator rights, Windows hides its own programs' use."
            : "";

    NowChart chart;
    if (input.metric == ChartMetric::Network) {
        // Without samples, or once the network was reported, the sentence gives the newest rates.
        // With samples but no report yet, it says the counts are still missing.
        if (!samples || charts.net_reported) {
            const float down = newest(charts.net_down), up = newest(charts.net_up);
            chart.verdict = !(std::max(static_cast<double>(down) + up, 0.0) / 1024 >= 0.5)
                                ? "The network is quiet."
                                : fmt::format("The PC is receiving {} and sending {}.", format_kb_mb(down), format_kb_mb(up));
        } else {
            chart.verdict = input.system == OwnSystem::Linux ? "The system did not give the network counts yet."
                                                             : "Windows did not give the network counts yet.";
        }
        chart.verdict_note = "Each app's traffic: Disk and network.";
    } else if (samples && no_gpu) {
        chart.verdict = input.system == OwnSystem::Linux ? "The system does not report the GPU on this PC."
                                                         : "Windows does not report the GPU on this PC.";
        chart.verdict_note = admin_note;
    } else {
        // The sentence names the drawn apps busy over the last few samples, so that a momentary
        // spike does not reorder it.
        static constexpr double floors[] = {0.0005, 0, 1024, 0.0005};
        static constexpr LoadComponent components[] = {LoadComponent::Cpu, LoadComponent::Cpu, LoadComponent::Disk,
                                                       LoadComponent::Gpu};
        const std::vector<std::string> busy = active_chart_apps(charts, components[metric], floors[metric]);
        chart.verdict = chart_summary_sentence(input.metric, busy, samples);
        chart.verdict_note = admin_note;
    }

    // One entry per series from the last to the first: "Everything else" (or "Up") first, then
    // the apps from the highest slot down.
    std::vector<LegendEntry> entries;
    // Each legend figure is the series' newest raw value, taken before the smoothing below.
    if (!no_gpu)
        for (auto s = series.rbegin(); s != series.rend(); ++s)
            entries.push_back({s->short_name, s->colour,
                               s->values.empty() ? std::string() : legend_figure(input.metric, s->values.back())});
    LegendLayout legend = layout_legend(entries, input.width, input.legend_text_width);
    chart.legend = std::move(legend.rows);
    chart.legend_height = legend.height;

    // Smoothing comes after the legend, so only the drawing is averaged.
    for (ChartSeries& s : series) s.values = trailing_mean(s.values);
    StackedChart stacked =
        render_stacked_chart(series, input.metric, input.width, input.height, scale, input.palette, live_samples);
    chart.drawing = std::move(stacked.drawing);
    chart.axis_label_width = stacked.plot_left;
    chart.value_labels = std::move(stacked.ticks);
    chart.notice = !samples ? "Measuring." : no_gpu ? "No GPU figures to draw." : "";
    const double left = stacked.plot_left, width = stacked.plot_width;
    // The 60 samples span 59 intervals, so "30 s" sits at 30/59 of the plot width.
    chart.time_labels = {{"1 minute ago", 0, left}, {"30 s", 1, left + width * 30 / 59}, {"now", 2, left + width}};
    return chart;
}

// Up to the bound, sizes show in whole MB, above it in GB with one decimal.
std::string memory_size_text(uint64_t bytes) {
    const auto b = static_cast<double>(bytes);
    if (bytes <= 1'068'373'114) return fmt::format("{:.0f} MB", b / mib);
    return fmt::format("{:.1f} GB", b / gib);
}

// Lays out the positive values as bars from left to right with 2-unit gaps, their widths in
// proportion to the values. Zero or negative values get x 0 and width 0. Bars under 3 units are
// raised to 3 and the rest shrunk to fit, when there is room. For example {1, 99} at width 102
// gives available 100, factor 97/99, then places {0, 3} and {5, 97}.
std::vector<BarPlace> memory_bar_places(const std::vector<double>& values, float width) {
    std::vector<BarPlace> places(values.size());
    std::vector<size_t> shown;
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] > 0) shown.push_back(i), sum += values[i];
    if (!(width > 0) || shown.empty()) return places;
    const auto k = static_cast<float>(shown.size());
    const float available = std::max(width - (k - 1) * 2, 0.0f);
    std::vector<float> raw;
    for (const size_t i : shown) raw.push_back(static_cast<float>(values[i] / sum) * available);
    float m = 0, rest = 0;
    // m counts the bars under 3 units, rest sums the widths of the others.
    for (const float r : raw) (r < 3 ? m : rest) += r < 3 ? 1 : r;
    if (m * 3 > 0 && rest > 0 && available > m * 3) {
        const float factor = (available - m * 3) / rest;
        for (float& r : raw) r = r < 3 ? 3 : r * factor;
    }
    float p = 0;
    for (size_t j = 0; j < shown.size(); ++j) {
        const float x = std::round(p);
        // The last bar runs to the full width, taking up any rounding.
        const float right = j + 1 == shown.size() ? width : std::round(p + raw[j]);
        places[shown[j]] = {x, std::max(right - x, 0.0f)};
        p += raw[j] + 2;
    }
    return places;
}

// Relative luminance with Rec. 709 weights. The label is dark when the colour contrasts more with
// dark_text than with white, luminance 1.
bool wants_dark_label(PaintColour colour) {
    constexpr double dark_text = 0.014637521660454818;
    const double l = 0.2126 * channel_to_linear(colour.red) + 0.7152 * channel_to_linear(colour.green) +
                     0.0722 * channel_to_linear(colour.blue);
    return contrast(l, dark_text) > contrast(l, 1.0);
}

MemoryView build_memory_view(LiveCharts& charts, const Snapshot& snapshot, float width, const ChartPalette& palette,
                             const std::optional<CommitFigures>& promises, const LegendTextWidth& legend_text_width,
                             OwnSystem system) {
    // The slots may change here: the chart draws afresh when it is shown again.
    charts.drawn_scheme = 2;
    std::vector<MemoryEntry> entries = memory_chart_entries(charts, snapshot.apps);
    // used is capped at total, so the free part can never wrap below zero.
    const uint64_t total = snapshot.mem_total, used = std::min(snapshot.mem_used, total);
    uint64_t apps = 0;
    for (const MemoryEntry& e : entries) apps += e.bytes;
    const size_t app_count = entries.size();
    // "Everything else" gets colour 5 and what is used beyond the apps. values gains one more
    // entry, free memory, so places has one entry per part plus free at the back.
    entries.push_back({"Everything else", 5, used > apps ? used - apps : 0});
    std::vector<double> values;
    for (const MemoryEntry& e : entries) values.push_back(static_cast<double>(e.bytes));
    values.push_back(static_cast<double>(total - used));
    const std::vector<BarPlace> places = memory_bar_places(values, width);

    MemoryView view;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Parts too narrow to show are skipped; a size label is kept only when it fits in the
        // width minus 16 units of padding.
        if (!(places[i].width > 0)) continue;
        const std::string size = memory_size_text(entries[i].bytes);
        const bool fits = places[i].width >= estimate_text_width(size, 12) + 16;
        view.segments.push_back({fits ? size : std::string(), entries[i].colour, places[i].width, places[i].x,
                                 wants_dark_label(palette_colour(palette, entries[i].colour))});
    }
    if (const BarPlace free = places.back(); free.width > 0) {
        const std::string label = memory_size_text(total - used) + " free";
        const bool fits = free.width >= estimate_text_width(label, 12) + 20;
        // Free memory always uses colour 6 and a light label.
        view.segments.push_back({fits ? label : std::string(), 6, free.width, free.x, false});
    }

    // The legend lists the parts in slot order; the sentence names the apps by their size, largest first.
    std::vector<LegendEntry> legend;
    for (const MemoryEntry& e : entries)
        legend.push_back({short_series_name(e.name), static_cast<uint32_t>(e.colour), memory_size_text(e.bytes)});
    LegendLayout layout = layout_legend(legend, width, legend_text_width);
    view.legend = std::move(layout.rows);
    view.legend_height = layout.height;

    // The stable sort keeps slot order among apps of equal size.
    std::vector<const MemoryEntry*> by_bytes;
    for (size_t i = 0; i < app_count; ++i) by_bytes.push_back(&entries[i]);
    std::stable_sort(by_bytes.begin(), by_bytes.end(), [](auto* a, auto* b) { return a->bytes > b->bytes; });
    std::vector<std::string> names;
    for (const MemoryEntry* e : by_bytes) names.push_back(e->name);
    view.verdict = chart_summary_sentence(ChartMetric::Memory, names, true);

    // Without commit figures all counts read 0, so the cache and commit facts are left out.
    const CommitFigures info = promises.value_or(CommitFigures{});
    view.facts.push_back({"In use", memory_size_text(used), "of " + memory_size_text(total)});
    if (info.system_cache > 0) view.facts.push_back({"Cached for later", memory_size_text(info.system_cache), ""});
    if (info.commit_limit > 0)
        view.facts.push_back({"Committed", memory_size_text(info.commit_total), "of " + memory_size_text(info.commit_limit)});

    // With a total of 0 the free share counts as 1, so the advice falls back to "Plenty free".
    const float free_share =
        total == 0 ? 1.0f : 1.0f - static_cast<float>(static_cast<double>(used) / static_cast<double>(total));
    // On Windows, commit at 90% of the limit or more outranks every free-share advice.
    if (system == OwnSystem::Windows && info.commit_limit > 0 &&
        static_cast<double>(info.commit_total) >= 0.9 * static_cast<double>(info.commit_limit))
        view.advice = "Close to what Windows can promise. Closing an app helps.";
    else if (free_share >= 0.3f) view.advice = "Plenty free. Nothing needs to close.";
    else if (free_share >= 0.12f) view.advice = "Enough free for now.";
    else view.advice = "Nearly full. Closing an app you do not need frees memory.";
    return view;
}
