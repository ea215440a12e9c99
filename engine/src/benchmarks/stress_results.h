#pragma once
// stresstests.txt (the last ten stress tests) and how a run's readings become a result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "benchmarks/stress_test.h"

struct StressResult {
    uint64_t time = 0;     // when kept, seconds since 1970 UTC
    double seconds = 0;    // how long it ran, never more than planned
    double planned = 0;
    uint32_t threads = 0;
    uint64_t errors = 0;
    std::string kind;      // "SSE2" or "AVX2 and FMA"
    std::optional<float> temp;   // highest °C from 5 s in
    std::optional<float> power;  // highest W from 5 s in
    std::optional<uint32_t> clock_low;
    std::optional<uint32_t> clock_high;
    std::optional<uint32_t> clock_first;  // mean MHz of the samples before 65 s
    std::optional<uint32_t> clock_last;   // mean MHz of the last minute of samples
    bool operator==(const StressResult&) const = default;
};

// "{time} seconds= planned= threads= errors= kind= [temp=] [power=] [clock_low= ...]"; none
// without a time or a seconds word.
std::optional<StressResult> parse_stress_line(std::string_view line);
std::string format_stress_line(const StressResult& result);

// The file's results, the last ten; none when it is missing or unreadable (why in
// unread, as read_result_lines gives it).
std::vector<StressResult> parse_stress_log(const std::string& path, std::string* unread = nullptr);

// What the app follows while a stress test runs: the current readings and, from 5 s in, the
// highest temperature and power and every clock sample.
struct StressReadings {
    std::optional<float> temp_now;
    std::optional<uint32_t> clock_now;
    std::optional<float> power_now;
    std::optional<float> temp_max;
    std::optional<float> power_max;
    std::vector<std::pair<double, uint32_t>> clocks;  // elapsed seconds, MHz
};

// One hardware sample taken elapsed seconds into the test.
void follow_stress_sample(StressReadings& readings, double elapsed, std::optional<float> temp,
                          std::optional<uint32_t> clock, std::optional<float> power);

// The result a finished test makes: its report, its readings, the kernel's kind and the time.
StressResult stress_result(const StressFinished& finished, const StressReadings& readings, std::string kind, uint64_t now);

// "45 seconds", "1 minute", "5 minutes" (seconds rounded, halves away from zero).
std::string stress_duration_text(double seconds);

// Records a finished test: under 10 s nothing is kept; otherwise the result is added to the
// file and to shown (the file's new list, or shown plus the result when it cannot be written).
// Gives the panel's notice, empty when there is nothing to say.
std::string record_stress_test(const std::string& path, const StressResult& result, std::vector<StressResult>& shown);
