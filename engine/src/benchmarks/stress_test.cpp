/*
 * Runs the processor stress test. run_stress_test starts one worker thread per requested thread,
 * with at least one. Each worker repeats stress_kernel on its own input and counts answers that
 * differ from its first. The calling thread wakes every 250 ms to report progress, and stops at
 * the planned length or the stop flag. It then joins the workers and reports one finish. The stop
 * flag, the error counter and the round counter live on the caller's stack, are shared by
 * reference, and outlive every worker because all are joined first.
 */
#include "benchmarks/stress_test.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "sys/clock.h"
#include "sys/thread_priority.h"
#include "sys/threads.h"

// An index above 3 clamps to 3, so choice 1 gives 5 × 60 = 300 s and choice 7 gives 30 × 60 = 1800
// s.
double stress_planned_seconds(uint32_t choice) { return stress_lengths[std::min<uint32_t>(choice, 3)] * 60.0; }

uint32_t stress_thread_count(uint32_t logical_processors) { return logical_processors == 0 ? 4 : logical_processors; }

void stress_worker(const std::atomic<bool>& stop, std::atomic<uint64_t>& errors, uint32_t index,
                   std::atomic<uint64_t>* rounds) {
    lower_thread_priority();
    // Each worker gets its own input: index 2 computes with x = 1.002. Its reference is its own
    // first answer.
    const double x = index * 0.001 + 1.0;
    const uint64_t reference = stress_kernel(x);
    // Starts at 1 so the reference computation is counted in rounds.
    uint64_t done = 1;
    for (; !stop.load(std::memory_order_relaxed); ++done) {
        if (stress_kernel(x) != reference) errors.fetch_add(1, std::memory_order_relaxed);
    }
    // Rounds are added once at the end, not per computation, so the workers do not contend on this
    // counter while they run.
    if (rounds) rounds->fetch_add(done, std::memory_order_relaxed);
}

void run_stress_test(const StressRequest& request, const std::function<void(const StressProgress&)>& progress,
                     const std::function<void(const StressFinished&)>& finished) {
    const double start = monotonic_seconds();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> errors{0};
    std::atomic<uint64_t> rounds{0};
    std::vector<NamedThread> workers;
    // Even a request for 0 threads starts one worker. A thread that fails to start is skipped and
    // the test runs with fewer workers.
    for (uint32_t i = 0; i < std::max<uint32_t>(request.threads, 1); ++i) {
        Result<NamedThread> started = start_named_thread("stress-" + std::to_string(i), 256 * 1024,
                                                         [&stop, &errors, &rounds, i] { stress_worker(stop, errors, i, &rounds); });
        if (started) workers.push_back(std::move(*started));
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const double elapsed = monotonic_seconds() - start;
        if (progress) progress({elapsed, errors.load(std::memory_order_relaxed), request.run_id});
        // Checked after the progress report, so the last tick is reported before stopping; the
        // stop pointer may be null.
        if (elapsed >= request.planned || (request.stop && request.stop->load())) break;
    }
    stop.store(true, std::memory_order_relaxed);
    // Joining before the final reads makes every worker's error and round additions visible.
    for (NamedThread& worker : workers) worker.join();
    const double elapsed = monotonic_seconds() - start;
    // Seconds are capped at planned because the 250 ms ticks and the joins can overrun it.
    if (finished)
        finished({request.run_id, std::min(elapsed, request.planned), errors.load(), request.threads, request.planned,
                  rounds.load()});
}

std::string stress_kind_name() { return wide_kernel_available() ? "AVX2 and FMA" : "SSE2"; }
