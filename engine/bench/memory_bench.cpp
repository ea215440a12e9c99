/*
 * Runs the memory test and, only if it finishes, times memset, memcpy and an XOR read loop over
 * one block made of per-worker slices, sized by the test's worker plan. Each loop runs one thread
 * per worker over that worker's own slice. The fastest full round within about two seconds gives
 * the rate. speed_goal then asks each test rate to reach at least 0.9 of its loop's rate.
 */
#include "memory_bench.h"

#include <fmt/format.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "benchmarks/memory_test.h"
#include "sys/clock.h"
#include "sys/memory_block.h"
#include "sys/system.h"
#include "yardstick.h"

namespace {

// The best rate of rounds of every thread running work over its slice, for about 2 s; bytes
// counts what one slice moves.
double best_rate(uint32_t threads, uint64_t slice_bytes, const std::function<void(uint32_t)>& work) {
    // Threads are created and joined inside each round, so thread start-up is part of every timed
    // round; best keeps the fastest round.
    double best = 0;
    const double start = monotonic_seconds();
    while (monotonic_seconds() - start < 2.0) {
        const double t0 = monotonic_seconds();
        std::vector<std::thread> running;
        for (uint32_t i = 0; i < threads; ++i) running.emplace_back(work, i);
        for (std::thread& thread : running) thread.join();
        const double seconds = monotonic_seconds() - t0;
        // For example, 8 threads of 64 MB finishing in 0.1 s give 5.12e9 bytes per second.
        if (seconds > 0) best = std::max(best, static_cast<double>(threads) * static_cast<double>(slice_bytes) / seconds);
    }
    return best;
}

}  // namespace

void memory_bench() {
    std::atomic<bool> stop{false};
    const MemoryOutcome outcome = run_memory_test(stop, {});
    if (outcome.end != MemoryTestEnd::Done) {
        fmt::print("\nMemory speed test: did not run\n");
        return;
    }
    const MemoryWorkerPlan plan = memory_worker_plan(processor_count());
    // The slice in bytes is slice_blocks times 64; the block holds one slice per worker.
    const uint64_t slice = plan.slice_blocks * 64;
    MemoryBlock block = MemoryBlock::allocate(static_cast<size_t>(slice * plan.workers));
    // If the allocation fails, the bench returns without printing the loop rates.
    if (!block) return;
    unsigned char* base = block.data();
    std::memset(base, 1, block.size());  // every page touched before any timed round, as the test's warm-up does
    std::atomic<uint64_t> sink{0};
    const double write = best_rate(plan.workers, slice, [&](uint32_t i) { std::memset(base + i * slice, 0x5A, slice); });
    const double copy = best_rate(plan.workers, slice, [&](uint32_t i) {
        // Each thread copies its slice's first half onto the second half, so half a slice is read
        // and half is written.
        std::memcpy(base + i * slice + slice / 2, base + i * slice, slice / 2);
    });
    const double read = best_rate(plan.workers, slice, [&](uint32_t i) {
        const auto* words = reinterpret_cast<const uint64_t*>(base + i * slice);
        uint64_t folded = 0;
        for (uint64_t w = 0; w < slice / 8; ++w) folded ^= words[w];
        // Folding into the atomic sink keeps every read's result in use; the value itself is never
        // printed.
        sink ^= folded;
    });
    fmt::print("\nMemory speed test ({} threads, the block of 512 MB), best rates in GB/s:\n", plan.workers);
    const struct {
        const char* kind;
        std::optional<double> test;
        double plain;
        const char* loop;
    } rows[] = {{"read", outcome.rates.read, read, "a plain read loop"},
                {"write", outcome.rates.write, write, "memset"},
                {"copy", outcome.rates.copy, copy, "memcpy"}};
    for (const auto& row : rows) {
        // A missing test rate reads as zero in the text, but a ratio is passed only when the test
        // rate exists and the plain rate is positive.
        const double test = row.test.value_or(0);
        speed_goal(fmt::format("memory {}", row.kind), fmt::format("{:.1f} GB/s against {:.1f} for {}", test / 1e9,
                                                                   row.plain / 1e9, row.loop),
                   row.test && row.plain > 0 ? std::optional(test / row.plain) : std::nullopt, GoalSide::AtLeast, 0.9);
    }
}
