#pragma once
// The internet speed test in words for the user: speeds, delays, data amounts, the verdict
// lines, where a test was measured and the sentences of a test that produced nothing.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ui_rows.h"
#include "benchmarks/speedtest_phase.h"
#include "benchmarks/speedtest_results.h"

// A speed in bits per second as ("12.3", "Mbps"), ("94", "Mbps") or ("1.25", "Gbps").
std::pair<std::string, std::string> format_mbps(double bits_per_second);

// "12.3 Mbps", "94 Mbps", "1.25 Gbps".
std::string format_speed_text(double bits_per_second);

// "under 1 ms" or "12 ms".
std::string format_ms(double ms);

// "Used under 1 MB", "Used 350 MB", "Used 1.2 GB".
std::string format_data_used(uint64_t bytes);

// "Lowest 950, highest 1.20 Gbps", or empty when either is missing.
std::string speed_range_text(std::optional<double> lowest, std::optional<double> highest);

// "Lowest 12, highest 30 ms. Jitter 2 ms." or either part alone, or empty.
std::string delay_note_text(std::optional<double> lowest, std::optional<double> highest, std::optional<double> jitter);

// What the line is good for: the lines on HD and 4K video and on video calls, with the speed
// each needs; kind 0 plain, 2 a warning. None without a download figure.
std::vector<SpeedVerdictRow> speed_fitness_lines(const SpeedResult& result);

// What the line is good for and where its limit lies (the fitness lines among them); kind 0
// plain, 2 a warning.
std::vector<SpeedVerdictRow> speed_verdicts(const SpeedResult& result);

// "{used}, {where it was measured}."
std::string where_measured_text(const SpeedResult& result);

// "Varnoke could not reach {host}: {error}. Nothing was measured."
std::string speed_error_sentence(std::string_view host, std::string_view error);

// "The speed could not be measured: {reason}. Nothing was kept."
std::string speed_failure_text(const std::vector<WorkerResult>& download_workers);

// Speeds as speed texts joined by single blanks.
std::string join_rates(const std::vector<double>& rates);

// "94 Mbps down, lowest 80" or "Download not measured".
std::string speed_result_text(std::string_view missing_label, std::string_view word, std::optional<double> rate,
                              std::optional<double> lowest);
