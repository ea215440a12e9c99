// The History page at the chosen moment (see page_moment.h).
#include "history/page_moment.h"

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
#include "history/page_summary.h"
#include "history/span_figures.h"
#include "processes/row_order.h"

namespace {

// A key that orders doubles in IEEE total order.
int64_t total_order(double value) {
    // Gives each double an integer key that sorts the same way: non-negative doubles keep their
    // bit pattern, and negative ones have every bit but the sign flipped. The flip is needed
    // because a larger negative magnitude has larger bits, so without it -2.0 would sort above
    // -1.0.
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

bool is_quiet(const AppPoint& a) {
    // Compares the displayed text rather than the raw numbers, so a row counts as idle exactly
    // when it shows 0% processor, 0 MB/s disk and 0% or no GPU. Memory and network are ignored.
    return percent_text(a.cpu) == "0%" && format_mb(a.disk) == "0 MB/s" && (!a.gpu || percent_text(*a.gpu) == "0%");
}

// Busy apps first, then by processor, disk, GPU and memory, then by app index.
bool moment_order(const AppPoint& a, const AppPoint& b) {
    const auto figures = [](const AppPoint& p) {
        // An app with no GPU figure passes a false flag with a GPU value of 0.
        return HistoryLineFigures{p.gpu.has_value(), p.gpu.value_or(0.0f), p.memory, p.disk, p.app, p.cpu};
    };
    return order_history_lines(figures(a), figures(b));
}

std::string initial_of(std::string_view name) {
    // The position is moved forward by next_code_point, so skipping a character with continue
    // still moves on.
    for (size_t pos = 0; pos < name.size();) {
        const char32_t c = next_code_point(name, pos);
        if (!is_alphabetic(c) && !is_numeric(c)) continue;
        std::string out;
        // Upper-casing can give more than one code point, and each is appended as UTF-8. For
        // example, "7-Zip" gives "7", and a name with no letter or digit gives "?".
        for (const char32_t u : unicode_upper_char(c)) append_utf8(out, u);
        return out;
    }
    return "?";
}

}  // namespace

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
        // An empty has_icon callback counts as no icon. The same lower-cased path is used both for
        // the lookup and for the icon's image URL.
        row.has_icon = has_icon && has_icon(lower);
        if (row.has_icon) row.icon = "image://icons/" + lower;
    }
    row.idle = is_quiet(figures);
    row.selected = selected;
    return row;
}

std::vector<AppPoint> history_moment_figures(const LoadedHistory& loaded, size_t k) {
    size_t start = 0;
    // Counts i down from k to 0 and stops at the nearest point at or before k that starts a file.
    // If none does, the replay starts at point 0.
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
        // An app that starts appears with zero figures until a point reports it.
        for (const uint32_t app : p.started) present.try_emplace(app, AppPoint{app, 0, 0, 0, std::nullopt, std::nullopt});
        // Rate figures are reset at every point, but memory is not. An app that a point does not
        // report therefore shows its last memory and no activity.
        for (auto& [app, figures] : present) {
            figures.cpu = 0;
            figures.disk = 0;
            figures.net.reset();
            if (figures.gpu) figures.gpu = 0.0f;
        }
        for (const AppPoint& a : p.apps) present[a.app] = a;
    }
    std::vector<AppPoint> out;
    // The map is keyed by app index, so the output comes out in index order.
    for (const auto& [app, figures] : present) out.push_back(figures);
    return out;
}

void build_history_chart(const HistoryPageInput& input, const HistoryPageKept& kept, HistoryPage& page) {
    if (!input.loaded) return;
    const LoadedHistory& loaded = *input.loaded;
    const uint64_t from = input.from;
    // A span whose end lies before its start becomes zero-length.
    const uint64_t to = std::max(input.to, input.from);
    const uint64_t o = input.cursor ? std::clamp(*input.cursor, from, to) : to;
    // Gives the cursor's fraction across the span. With from=1000, to=2000 and o=1250 this is
    // 0.25. A zero-length span puts the cursor at the right edge.
    const float f = to > from ? static_cast<float>(static_cast<double>(o - from) / static_cast<double>(to - from)) : 1.0f;
    page.history_cursor_position = f;
    const std::string when = format_day_and_time(o, input.clock);

    std::optional<size_t> k;
    if (input.cursor) {
        // Stops at the last point, counting from the end, whose time is not after o. That point
        // counts only if o lies within three of its point_seconds. For a 10-second point at time
        // 100, o=125 matches and o=140 gives no point, so the text reads "not running".
        for (size_t i = loaded.points.size(); i-- > 0;) {
            if (loaded.points[i].time > o) continue;
            const HistoryPoint& p = loaded.points[i];
            if (o - p.time <= 3 * point_seconds(p)) k = i;
            break;
        }
    } else if (!loaded.points.empty()) {
        k = loaded.points.size() - 1;
    }
    const std::vector<AppPoint> figures = k ? history_moment_figures(loaded, *k) : std::vector<AppPoint>{};
    const std::optional<uint32_t> selected = find_history_app(loaded, input.selected_key);

    if (input.cursor) page.history_cursor_text = k ? fmt::format("Running at {}", when) : fmt::format("Varnoke was not running at {}", when);
    else page.history_cursor_text = loaded.points.empty() ? "Nothing recorded yet" : "Running now";

    page.cursor_markers.clear();
    if (!kept.series.empty() && !kept.series.front().values.empty()) {
        const size_t n = kept.series.front().values.size();
        // Picks the nearest bucket. For n=100 and f=0.25 this is round(24.75), which is bucket 25.
        const double at = std::round(static_cast<double>(f) * static_cast<double>(n - 1));
        const size_t i = at <= 0 ? 0 : std::min(static_cast<size_t>(at), n - 1);
        // Keeps the divisor above zero when nothing has been scaled.
        const double scale = std::max(kept.scale_max, std::numeric_limits<double>::min());
        double sum = 0;
        for (const ChartSeries& s : kept.series) {
            const float v = i < s.values.size() ? s.values[i] : std::numeric_limits<float>::quiet_NaN();
            if (std::isnan(v)) {
                // A missing or NaN value clears every marker, so a partial stack is never shown.
                page.cursor_markers.clear();
                break;
            }
            // Markers sit on the running stacked total, with negative values counted as zero. y is
            // the fraction of the plot height, measured up from plot[1]+plot[3].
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
        // If the point has no figure for the metric, there are no shares, so the readout is
        // hidden.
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
                        // Memory is shown as a fraction of the point's total memory, and the max
                        // guards against a zero total. A chosen app that is absent at the moment
                        // counts as 0.
                        v = input.metric == ChartMetric::Memory
                                ? static_cast<double>(a.memory) / static_cast<double>(std::max<uint64_t>(p.memory_total, 1))
                                : app_figure(a, input.metric);
                    }
                    v = clean_figure(v);
                    sum += v;
                    shares.push_back({c.name, c.colour, v});
                }
                // Everything else is what the chosen series leave of the total. It is floored at 0
                // when their figures add up to more than the total.
                shares.push_back({"Everything else", everything_else_colour, std::max(*total - sum, 0.0)});
            }
            // Sorts the largest first and breaks ties by colour.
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
        page.moment_readout = fmt::format("{} · {} {}", when, chart_metric_words[metric_index(input.metric)],
                                          metric_text(input.metric, static_cast<float>(*total)));
        for (const Share& s : shares)
            page.moment_shares.push_back({s.name, metric_text(input.metric, static_cast<float>(s.value)),
                                          static_cast<int32_t>(s.colour)});
    }

    if (!input.cursor || selected || shares.empty()) {
        page.moment_sentence = kept.summary;
    } else if (input.metric == ChartMetric::Network) {
        double down = 0, up = 0;
        // Colour 1 is Down, and every other share is taken as Up.
        for (const Share& s : shares) (s.colour == 1 ? down : up) = s.value;
        page.moment_sentence = fmt::format("At {} the PC received {} and sent {}.", when,
                                           format_kb_mb(static_cast<float>(down)), format_kb_mb(static_cast<float>(up)));
    } else {
        std::vector<std::string> names;
        for (const Share& s : shares)
            if (s.colour != everything_else_colour && s.value > 0) names.push_back(s.name);
        page.moment_sentence = history_peak_phrase(fmt::format("At {}", when), input.metric, names);
    }

    page.history_rows.clear();
    if (k) {
        std::vector<AppPoint> ordered = figures;
        std::sort(ordered.begin(), ordered.end(), moment_order);
        // Only the first 60 apps in moment order become rows.
        if (ordered.size() > 60) ordered.resize(60);
        for (const AppPoint& a : ordered) {
            if (a.app >= loaded.apps.size()) continue;
            HistoryRow row = history_row(loaded.apps[a.app], a, selected == a.app, input.has_icon);
            for (const ChosenSeries& c : kept.chosen) {
                // The chosen series is matched by key, not index, and gives the row its series
                // colour.
                if (loaded.apps[c.app].key != row.key) continue;
                row.kind = static_cast<int32_t>(c.colour);
                break;
            }
            page.history_rows.push_back(std::move(row));
        }
    }
}
