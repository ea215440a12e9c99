#pragma once
// The History page's chart: the apps ranked over the span, the four series chosen from them,
// the stacked series in buckets, the time axis, the event labels above the plot and the legend.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/day_and_time.h"
#include "base/ui_rows.h"
#include "history/charts.h"
#include "history/loader.h"
#include "history/page_records.h"

// The apps by their average over the span, highest first, equal values by index.
std::vector<AppShare> rank_history_apps(const LoadedHistory& loaded, uint64_t from, uint64_t to, ChartMetric metric);

// The four slots' apps, chosen from the ranking (or the selected app alone); kept.series_slots
// is read and updated, and kept.slots_changed set.
std::vector<ChosenSeries> choose_history_series(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                                ChartMetric metric, std::optional<uint32_t> selected,
                                                const std::vector<AppShare>& ranking, HistoryPageKept& kept);

// The chart's buckets: the chart's pixel width over 6, at least 2.
uint32_t history_bucket_count(float chart_width, float scale);

std::vector<ChartSeries> history_chart_series(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              ChartMetric metric, const std::vector<ChosenSeries>& chosen,
                                              uint32_t buckets);

std::vector<TimeLabel> history_time_labels(uint64_t from, uint64_t to, HistoryRange range, float plot_left,
                                           float plot_width, const LocalClock& clock);

std::vector<MarkerLabel> history_event_labels(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                              const std::vector<HistoryAction>& actions,
                                              const std::vector<ChosenSeries>& chosen, float plot_width);

// Each series' average over the span, weighed by the seconds each point stands for as the tiles,
// the ranking and the sentence weigh it, so the legend agrees with them whatever the buckets hold.
std::vector<LegendEntry> history_legend_entries(const LoadedHistory& loaded, uint64_t from, uint64_t to,
                                                const std::vector<ChartSeries>& series, ChartMetric metric,
                                                const std::vector<ChosenSeries>& chosen,
                                                const std::vector<AppShare>& ranking);
