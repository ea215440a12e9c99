#pragma once
// The memory speed test: how fast every core together reads, writes and copies a 512 MB block,
// and what the installed sticks promise.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_rows.h"
#include "hardware/inventory.h"
#include "hardware/part_sections.h"
#include "sys/env.h"

// The block is cut into 64-byte blocks; 8,388,608 of them make 512 MB.
constexpr uint64_t memory_test_blocks = 8'388'608;

// How the blocks are shared out: one slice per worker, every slice an even number of blocks.
struct MemoryWorkerPlan {
    uint32_t workers = 0;
    uint64_t slice_blocks = 0;
    bool operator==(const MemoryWorkerPlan&) const = default;
};

// Half the logical processors (at least 1; 2 when the system reports none) over the blocks.
MemoryWorkerPlan memory_worker_plan(uint32_t logical_processors, uint64_t blocks = memory_test_blocks);

// Reported after every measured round.
struct MemoryProgress {
    double best = 0;     // the best rate of the phase so far, bytes per second
    float fraction = 0;  // of the whole test, 0 to 1
    uint8_t phase = 0;   // 0 read, 1 write, 2 copy
};

// The best rates of a completed test, each present when above 0, and the workers asked for.
struct MemoryRates {
    std::optional<double> read;
    std::optional<double> write;
    std::optional<double> copy;
    uint32_t threads = 0;
};

enum class MemoryTestEnd : uint8_t { Done, NoMemory, NoWorkers, Stopped };

struct MemoryOutcome {
    MemoryTestEnd end = MemoryTestEnd::Done;
    MemoryRates rates;  // only when done
};

// What the test measures with; tests pass a smaller block and shorter phases.
struct MemoryTestSize {
    uint64_t blocks = memory_test_blocks;
    double phase_seconds = 2.0;
};

// Runs the whole test on the calling thread (about 7 seconds) with "memory-test" workers. The
// stop flag is read once per round; progress runs on the calling thread.
MemoryOutcome run_memory_test(const std::atomic<bool>& stop, const std::function<void(const MemoryProgress&)>& progress,
                              const MemoryTestSize& size = {});

// The sentence the panel shows for a test that ended without rates; empty for a stop. `system`
// is who did not give the memory.
std::string memory_test_notice(MemoryTestEnd end, OwnSystem system = own_system());

// What the sticks promise: the most the memory can move.
struct MemoryEstimate {
    std::string kind;  // DDR5, ... or empty
    double peak = 0;   // bytes per second
    uint32_t mts = 0;
    uint32_t channels = 0;
    bool guessed = false;  // the channel count is a guess
    bool operator==(const MemoryEstimate&) const = default;
};

// None without a configured speed, for LPDDR memory and when the channels are not known.
std::optional<MemoryEstimate> memory_peak_estimate(const std::vector<MemoryStick>& sticks, const ChannelGuess& channels);

// Advice about the sticks: a lone stick, sticks running below their rating. Every note has kind 2.
std::vector<BenchNote> memory_test_advice(const std::vector<MemoryStick>& sticks, const ChannelGuess& channels);

// "DDR5 at 4800 MT/s in two channels (probably)".
std::string memory_summary_line(const MemoryEstimate& estimate);

// A rate in bytes per second as GB/s: the number ("25.4", "123") and the unit.
struct GbpsText {
    std::string number;
    std::string unit;
};
GbpsText format_gbps(double bytes_per_second);
