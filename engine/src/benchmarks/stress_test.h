#pragma once
// The processor stress test: every hardware thread repeats a fixed computation and counts the
// answers that differ from its first one.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The lengths offered, in minutes, by choice index.
constexpr std::array<uint32_t, 4> stress_lengths = {1, 5, 10, 30};

// The planned seconds of a length choice; an index above 3 counts as 3.
double stress_planned_seconds(uint32_t choice);

// The workers of a run: the logical processors the system reports, 4 when it reports none.
uint32_t stress_thread_count(uint32_t logical_processors);

struct StressRequest {
    std::shared_ptr<std::atomic<bool>> stop;  // set by the user's stop
    uint64_t run_id = 0;
    uint32_t threads = 0;
    double planned = 0;  // seconds
};

struct StressProgress {
    double elapsed = 0;
    uint64_t errors = 0;
    uint64_t run_id = 0;
};

struct StressFinished {
    uint64_t run_id = 0;
    double seconds = 0;  // never more than planned
    uint64_t errors = 0;
    uint32_t threads = 0;
    double planned = 0;
    uint64_t rounds = 0;  // computations done by all workers together
};

// Runs a whole test on the calling thread with workers "stress-{i}" at below-normal priority:
// progress every 250 ms until the planned length or the stop request, then one finish.
void run_stress_test(const StressRequest& request, const std::function<void(const StressProgress&)>& progress,
                     const std::function<void(const StressFinished&)>& finished);

// One worker: repeats the kernel until stop is set, counting answers unlike its first; adds its
// computations to rounds when given.
void stress_worker(const std::atomic<bool>& stop, std::atomic<uint64_t>& errors, uint32_t index,
                   std::atomic<uint64_t>* rounds = nullptr);

// One computation on x, as a 64-bit checksum; the wide kernel when the processor allows.
uint64_t stress_kernel(double x);
// The SSE2 computation, each multiply and add rounded on its own.
uint64_t stress_kernel_sse2(double x);
// The 256-bit fused multiply-add computation; only when wide_kernel_available().
uint64_t stress_kernel_avx2_fma(double x);

// AVX2 and FMA offered by the processor and their registers saved by the system.
bool wide_kernel_available();

// "AVX2 and FMA" or "SSE2": the arithmetic the workers run.
std::string stress_kind_name();
