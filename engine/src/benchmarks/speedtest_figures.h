#pragma once
// The figures of a finished internet speed test: averages after a warm-up, each second's
// speed, the delay and its jitter, lows and highs, and whether a service cut a phase short.

#include <optional>
#include <vector>

#include "benchmarks/speedtest_results.h"
#include "benchmarks/speedtest_run.h"
#include "hardware/inventory.h"

SpeedResult speed_statistics(const SpeedRun& run, uint64_t time, uint64_t link, bool wifi);

// The line a result names: the first connected adapter with a known link speed that is wired
// or Wi-Fi; none found gives link 0, not Wi-Fi.
struct SpeedLink {
    uint64_t bits_per_second = 0;
    bool wifi = false;
};
SpeedLink speed_test_link(const std::vector<NetworkAdapter>& adapters);

// Bits per second over the phase's measuring window; none without a window.
std::optional<double> phase_average_speed(const PhaseResult& phase);

// Each whole second's speed in the window (one value for a window under two seconds).
std::vector<double> per_second_speeds(const PhaseResult& phase);

// The mean absolute difference of consecutive finite values; none with fewer than two.
std::optional<double> speed_jitter(const std::vector<double>& values);

std::optional<double> median_finite(const std::vector<double>& values);

// Bytes moved by every connection of both phases.
uint64_t sum_transfer_bytes(const SpeedRun& run);
