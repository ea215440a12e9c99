#pragma once
// The "--speedtest" console mode: the internet speed test with every connection's figures,
// kept in speedtests.txt. Exit codes: 0 done, 1 failed or nothing measured, 3 stopped.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/speedtest_run.h"

int run_speedtest(const std::vector<std::string>& args);

// The mode with the services and limits given, printing through print.
int speedtest_mode(const std::vector<std::string>& args, const SpeedConfig& config,
                   const std::function<void(std::string_view)>& print);

// The progress lines: one at each phase change, then during the download and upload at most
// one rate line a second.
class SpeedtestProgressPrinter {
public:
    // The line for a report (empty when none is due).
    std::string line(const SpeedProgress& progress, std::chrono::steady_clock::time_point now);

private:
    std::optional<SpeedPhase> phase_;
    std::chrono::steady_clock::time_point last_;
};
