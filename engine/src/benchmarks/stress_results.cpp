#include "benchmarks/stress_results.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "benchmarks/result_file.h"

namespace {

std::string one_decimal(float value) { return fmt::format("{:.1f}", static_cast<double>(value)); }

std::optional<float> reading(std::string_view value) {
    const std::optional<double> number = parse_result_rate(value);
    // Too large for single precision counts as not finite.
    if (!number || *number > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*number);
}

// The mean of the clocks that pass, rounded down; none when none passes.
template <class Pass>
std::optional<uint32_t> mean_clock(const std::vector<std::pair<double, uint32_t>>& clocks, Pass pass) {
    uint64_t sum = 0, count = 0;
    for (const auto& [elapsed, mhz] : clocks) {
        if (pass(elapsed)) {
            sum += mhz;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return static_cast<uint32_t>(sum / count);
}

}  // namespace

std::optional<StressResult> parse_stress_line(std::string_view line) {
    const std::string text = valid_utf8(line);
    const std::vector<std::string_view> words = split_white_space(text);
    if (words.empty()) return std::nullopt;
    const std::optional<uint64_t> time = parse_whole_number<uint64_t>(words[0]);
    if (!time) return std::nullopt;
    StressResult result;
    result.time = *time;
    bool has_seconds = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = words[i].substr(0, equals);
        const std::string_view value = words[i].substr(equals + 1);
        if (key == "seconds") {
            result.seconds = parse_result_rate(value).value_or(0);
            has_seconds = true;
        } else if (key == "planned") result.planned = parse_result_rate(value).value_or(0);
        else if (key == "threads") result.threads = parse_whole_number<uint32_t>(value).value_or(0);
        else if (key == "errors") result.errors = parse_whole_number<uint64_t>(value).value_or(0);
        else if (key == "kind") {
            result.kind = std::string(value);
            std::replace(result.kind.begin(), result.kind.end(), '_', ' ');
        } else if (key == "temp") result.temp = reading(value);
        else if (key == "power") result.power = reading(value);
        else if (key == "clock_low") result.clock_low = parse_whole_number<uint32_t>(value);
        else if (key == "clock_high") result.clock_high = parse_whole_number<uint32_t>(value);
        else if (key == "clock_first") result.clock_first = parse_whole_number<uint32_t>(value);
        else if (key == "clock_last") result.clock_last = parse_whole_number<uint32_t>(value);
    }
    if (!has_seconds) return std::nullopt;
    return result;
}

std::string format_stress_line(const StressResult& result) {
    std::string kind = result.kind;
    std::replace(kind.begin(), kind.end(), ' ', '_');
    // Whole seconds, a tie to the even one: the default rounding of the floating-point unit.
    std::string line = fmt::format("{} seconds={} planned={} threads={} errors={} kind={}", result.time,
                                   result_number_text(std::nearbyint(result.seconds)),
                                   result_number_text(std::nearbyint(result.planned)), result.threads, result.errors, kind);
    if (result.temp) line += " temp=" + one_decimal(*result.temp);
    if (result.power) line += " power=" + one_decimal(*result.power);
    if (result.clock_low) line += fmt::format(" clock_low={}", *result.clock_low);
    if (result.clock_high) line += fmt::format(" clock_high={}", *result.clock_high);
    if (result.clock_first) line += fmt::format(" clock_first={}", *result.clock_first);
    if (result.clock_last) line += fmt::format(" clock_last={}", *result.clock_last);
    return line;
}

std::vector<StressResult> parse_stress_log(const std::string& path, std::string* unread) {
    std::vector<StressResult> results;
    for (const std::string& line : read_result_lines(path, unread)) {
        if (std::optional<StressResult> result = parse_stress_line(line)) results.push_back(std::move(*result));
    }
    keep_last_results(results);
    return results;
}

void follow_stress_sample(StressReadings& readings, double elapsed, std::optional<float> temp,
                          std::optional<uint32_t> clock, std::optional<float> power) {
    readings.temp_now = temp;
    readings.clock_now = clock;
    readings.power_now = power;
    if (elapsed < 5) return;
    if (temp) readings.temp_max = std::max(readings.temp_max.value_or(*temp), *temp);
    if (power) readings.power_max = std::max(readings.power_max.value_or(*power), *power);
    if (clock) readings.clocks.emplace_back(elapsed, *clock);
}

StressResult stress_result(const StressFinished& finished, const StressReadings& readings, std::string kind, uint64_t now) {
    StressResult result;
    result.time = now;
    result.seconds = finished.seconds;
    result.planned = finished.planned;
    result.threads = finished.threads;
    result.errors = finished.errors;
    result.kind = std::move(kind);
    result.temp = readings.temp_max;
    result.power = readings.power_max;
    if (!readings.clocks.empty()) {
        const auto [low, high] = std::minmax_element(readings.clocks.begin(), readings.clocks.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        result.clock_low = low->second;
        result.clock_high = high->second;
        result.clock_first = mean_clock(readings.clocks, [](double elapsed) { return elapsed < 65; });
        const double last = readings.clocks.back().first;
        result.clock_last = mean_clock(readings.clocks, [last](double elapsed) { return elapsed > last - 60; });
    }
    return result;
}

std::string stress_duration_text(double seconds) {
    const double n = std::round(std::max(seconds, 0.0));
    if (n <= 59) return fmt::format("{:.0f} seconds", n);
    if (n < 120) return "1 minute";
    return fmt::format("{:.0f} minutes", std::floor(n / 60));
}

std::string record_stress_test(const std::string& path, const StressResult& result, std::vector<StressResult>& shown) {
    if (result.seconds < 10) return "Stopped before 10 seconds; nothing was kept.";
    std::string notice;
    if (result.planned > result.seconds + 1)
        notice = fmt::format("Stopped after {}; the result covers that.", stress_duration_text(result.seconds));
    const std::string failed =
        keep_shown_result(append_test_result(path, result, parse_stress_line, format_stress_line), result, shown);
    return failed.empty() ? notice : failed;
}
