// The History page's sentences (see page_summary.h).
#include "history/page_summary.h"

#include <fmt/format.h>

#include "base/sizes.h"
#include "history/upkeep.h"
#include "history/span_figures.h"

std::string history_span_phrase(HistoryRange range, uint64_t keep_days) {
    switch (range) {
        case HistoryRange::Hour: return "the last hour";
        case HistoryRange::Day: return "the last 24 hours";
        case HistoryRange::Week: return "the last 7 days";
        // The number of days is clamped. A value outside the four cases falls through to the last
        // hour.
        case HistoryRange::KeptDays: return fmt::format("the last {} days", clamp_keep_days(keep_days));
    }
    return "the last hour";
}

std::string history_peak_phrase(std::string_view lead, ChartMetric metric, const std::vector<std::string>& names) {
    // The verbs are indexed by metric_index, so their order has to follow it.
    static constexpr const char* verbs[] = {"used the most", "held the most memory", "used the disk the most",
                                            "used the GPU the most", "used the network the most"};
    const size_t m = metric_index(metric);
    if (names.empty()) return fmt::format("{} nothing used the {} much.", lead, chart_metric_words[m]);
    if (names.size() == 1) return fmt::format("{} {} {}.", lead, names[0], verbs[m]);
    // Only the first two names are used. {"A","B","C"} with the lead "Over the last hour" gives
    // "Over the last hour A used the most, then B."
    return fmt::format("{} {} {}, then {}.", lead, names[0], verbs[m], names[1]);
}

std::string history_summary_sentence(const LoadedHistory& loaded, uint64_t from, uint64_t to, HistoryRange range,
                                     uint64_t keep_days, ChartMetric metric, std::optional<uint32_t> selected,
                                     const std::vector<AppShare>& ranking, const std::vector<ChosenSeries>& chosen) {
    const std::string span = history_span_phrase(range, keep_days);
    if (selected) {
        const std::string& name = loaded.apps[*selected].name;
        // The average is taken from the ranking. A selected app that is missing from the ranking
        // gets the sentence without a figure.
        for (const AppShare& share : ranking)
            if (share.app == *selected)
                return fmt::format("{} over {}: on average {}.", name, span, metric_text(metric, static_cast<float>(share.value)));
        return fmt::format("{} over {}.", name, span);
    }
    if (metric == ChartMetric::Network) {
        // The average covers only points with a network figure. If there are none, the sentence is
        // empty.
        const std::optional<double> moved = span_average(loaded, from, to, [](const HistoryPoint& p) {
            return p.net ? std::optional<double>(p.net_down + p.net_up) : std::nullopt;
        });
        if (!moved) return {};
        return fmt::format("Over {} the PC moved {} on average, down and up.", span,
                           format_kb_mb(static_cast<float>(*moved)));
    }
    // Without a GPU figure in the span (the GPU tile reads "Unknown") nothing is known of its use.
    if (metric == ChartMetric::Gpu &&
        !span_average(loaded, from, to, [](const HistoryPoint& p) { return p.gpu ? std::optional<double>(*p.gpu) : std::nullopt; }))
        return {};
    std::vector<std::string> names;
    // Walks the ranking, which is highest first, and keeps only the chosen series. The names
    // therefore follow the ranking, not the slot order.
    for (const AppShare& share : ranking)
        for (const ChosenSeries& c : chosen)
            if (c.app == share.app) names.push_back(c.name);
    return history_peak_phrase(fmt::format("Over {}", span), metric, names);
}
