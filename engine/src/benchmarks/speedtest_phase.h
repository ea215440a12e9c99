#pragma once
// One transfer phase of the internet speed test: several connections download or upload at
// once for a limited time and byte budget, and the phase samples the total every 100 ms.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/speedtest_services.h"

// 0 the idle delay, 1 the download, 2 the upload.
using SpeedPhase = uint8_t;

// What a running test reports.
struct SpeedProgress {
    double value = 0;    // phase 0: the delay in ms; phases 1 and 2: the live rate in bits/s
    uint64_t bytes = 0;  // data used so far by the transfers
    float fraction = 0;  // how far the phase has come, 0 to 1
    SpeedPhase phase = 0;
    bool operator==(const SpeedProgress&) const = default;
};

using SpeedProgressSink = std::function<void(const SpeedProgress&)>;

// Which request paths a connection uses.
enum class ServiceKind : uint8_t { GivenHost = 0, Hetzner = 1, Netflix = 2 };

struct WorkerTask {
    ServiceKind kind = ServiceKind::GivenHost;
    std::string query;  // Netflix only
    std::string host;
};

struct RequestRecord {
    uint64_t asked = 0;
    uint64_t moved = 0;
    uint32_t status = 0;  // 0 when an upload ended before its answer
    bool operator==(const RequestRecord&) const = default;
};

struct WorkerResult {
    std::vector<RequestRecord> requests;
    std::optional<std::string> error;
    uint64_t bytes = 0;
    double last_data_s = 0;  // from the worker's own start to its latest chunk
    uint64_t largest_request = 0;
    uint32_t request_count = 0;
};

struct PhaseSample {
    double seconds = 0;
    uint64_t bytes = 0;
};

struct PhaseResult {
    bool has_finish = false;
    double finish_s = 0;  // when a worker first found the budget all claimed
    std::vector<PhaseSample> samples;
    std::vector<WorkerResult> workers;
    bool budget_used_up = false;
};

constexpr uint64_t no_finish = UINT64_MAX;

// What the phase lends to every worker.
struct PhaseShared {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop = nullptr;
    uint64_t budget = 0;
    uint16_t port = 443;
    std::atomic<uint64_t> claimed{0};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> last_data_us{0};
    std::atomic<uint64_t> finish_us{no_finish};
    std::atomic<uint32_t> active{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> budget_used_up{false};
};

// The 64 KiB block every upload sends again and again (xorshift bytes).
std::string upload_payload();

// True when a worker must end now: stopped, finished, past the deadline or the budget moved.
bool worker_stop_check(const PhaseShared& shared);

// One connection's requests; the body of one worker thread.
WorkerResult transfer_worker(const WorkerTask& task, PhaseShared& shared, const std::string& payload, SpeedPhase phase);

// Runs one thread per task and samples until they end, the time is up or stop is set; returns
// when every thread has ended.
PhaseResult run_transfer_phase(const std::vector<WorkerTask>& tasks, SpeedPhase phase, const std::atomic<bool>& stop,
                               uint64_t bytes_before, const SpeedProgressSink& sink, const PhaseLimits& limits,
                               uint16_t port);

// Bytes done at time t along samples, from (0 s, 0 bytes), interpolated linearly.
double bytes_at(const std::vector<PhaseSample>& samples, double t);

// The rate over the last second of samples, bits per second.
double live_rate(const std::vector<PhaseSample>& samples);
