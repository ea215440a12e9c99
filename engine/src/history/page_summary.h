#pragma once
// The History page's sentences: the span in words, who used the metric most, and the summary
// under the chart.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/charts.h"
#include "history/loader.h"
#include "history/page_records.h"

std::string history_span_phrase(HistoryRange range, uint64_t keep_days);
std::string history_peak_phrase(std::string_view lead, ChartMetric metric, const std::vector<std::string>& names);
std::string history_summary_sentence(const LoadedHistory& loaded, uint64_t from, uint64_t to, HistoryRange range,
                                     uint64_t keep_days, ChartMetric metric, std::optional<uint32_t> selected,
                                     const std::vector<AppShare>& ranking, const std::vector<ChosenSeries>& chosen);
