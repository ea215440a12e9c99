/*
 * Runs the stress test for the given seconds on the worker count from stress_thread_count. For the
 * test it measures rounds per wall second and this process's processor time per worker-second.
 * stress-ng then runs under nice on as many workers, and its bogo-ops rate is read from its
 * metrics output. speed_goal compares only the busy shares, asking the test for at least 0.9 of
 * stress-ng's. Without a stress-ng result, no ratio is passed.
 */
#include "stress_bench.h"

#include <fmt/format.h>

#include <sstream>

#include "benchmarks/stress_test.h"
#include "sys/clock.h"
#include "sys/system.h"
#include "yardstick.h"

namespace {

// The test's workers run at a lower priority (nice 5 on Linux); stress-ng is given the same, so
// that on a busy machine both compete alike.
constexpr int stress_nice = 5;

struct Load {
    double ops_per_second = 0;
    double busy_share = 0;  // of each core, 0 to 1
};

// stress-ng's bogo operations per second from its metrics line "... cpu <ops> <real s> ...".
std::optional<Load> stress_ng_load(uint32_t workers, double seconds) {
    // The timeout is cut to whole seconds, so 2.7 s becomes "2s".
    const std::optional<ToolRun> run =
        run_tool({"nice", "-n", std::to_string(stress_nice), "stress-ng", "--cpu", std::to_string(workers),
                  "--cpu-method", "matrixprod", "--timeout", fmt::format("{}s", static_cast<int>(seconds)),
                  "--metrics-brief"},
                 true);
    // A failed run or a zero wall time gives no result, just as a missing stress-ng does.
    if (!run || run->wall_seconds <= 0) return std::nullopt;
    std::istringstream lines(run->output);
    for (std::string line; std::getline(lines, line);) {
        // Only the first line containing "] cpu " is used; the text after it is read as bogo ops,
        // then real seconds.
        const size_t at = line.find("] cpu ");
        if (at == std::string::npos) continue;
        std::istringstream fields(line.substr(at + 6));
        double ops = 0, real = 0;
        if (!(fields >> ops >> real) || real <= 0) continue;
        // For example, 4 workers over 10 s using 36 s of processor time give a busy share of 0.9.
        return Load{ops / real, run->cpu_seconds / (run->wall_seconds * workers)};
    }
    return std::nullopt;
}

}  // namespace

void stress_bench(double seconds) {
    const uint32_t workers = stress_thread_count(processor_count());
    StressRequest request;
    request.threads = workers;
    request.planned = seconds;
    StressFinished finished;
    const double cpu_before = process_cpu_seconds();
    const double start = monotonic_seconds();
    run_stress_test(request, {}, [&](const StressFinished& f) { finished = f; });
    const double wall = monotonic_seconds() - start;
    // process_cpu_seconds covers the whole process, so any other thread running in this interval
    // adds to the test's busy share.
    const Load ours{static_cast<double>(finished.rounds) / wall, (process_cpu_seconds() - cpu_before) / (wall * workers)};
    const std::optional<Load> theirs = stress_ng_load(workers, seconds);

    fmt::print("\nStress test ({}, {} workers, {:.0f} s) against nice -n {} stress-ng --cpu {} --cpu-method matrixprod{}:\n",
               stress_kind_name(), workers, seconds, stress_nice, workers, theirs ? "" : " (not installed)");
    fmt::print("  the test: {:.0f} computations/s, {:.0f}% of each core busy\n", ours.ops_per_second,
               ours.busy_share * 100);
    if (theirs)
        fmt::print("  stress-ng: {:.0f} bogo ops/s, {:.0f}% of each core busy\n", theirs->ops_per_second,
                   theirs->busy_share * 100);
    std::optional<double> ratio;
    if (theirs && theirs->busy_share > 0) ratio = ours.busy_share / theirs->busy_share;
    speed_goal("stress test processor load", theirs ? fmt::format("{:.0f}% of each core against stress-ng's {:.0f}%",
                                                                   ours.busy_share * 100, theirs->busy_share * 100)
                                                     : fmt::format("{:.0f}% of each core", ours.busy_share * 100),
               ratio, GoalSide::AtLeast, 0.9);
}
