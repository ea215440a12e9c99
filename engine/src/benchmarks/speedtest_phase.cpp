/*
 * Runs one download or upload phase of the speed test, with a thread per worker task and a
 * sampling loop on the calling thread. The workers share a PhaseShared record. They claim byte
 * amounts from a common budget with compare-and-swap and add each chunk to done. They stop on the
 * stop flag, the deadline, the spent budget or the finished flag. The caller samples done every
 * 100 ms and reports progress at most every 240 ms. It then sets finished, joins the threads and
 * returns the samples with each worker's requests. bytes_at interpolates those samples for the
 * figures.
 */
#include "benchmarks/speedtest_phase.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "sys/speedtest.h"
#include "sys/thread_name.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t block_size = 65'536;
constexpr uint64_t smallest_request = 100'000;

uint64_t micros_since(Clock::time_point start) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Atomically raises value to at least to. compare_exchange_weak reloads seen on failure, so the
// loop ends once this store lands or another thread has stored something at least as large.
void raise_to(std::atomic<uint64_t>& value, uint64_t to) {
    uint64_t seen = value.load();
    while (seen < to && !value.compare_exchange_weak(seen, to)) {
    }
}

// The mirror of raise_to: it keeps the smallest value stored, so finish_us holds the earliest time
// any worker found the budget fully claimed.
void lower_to(std::atomic<uint64_t>& value, uint64_t to) {
    uint64_t seen = value.load();
    while (seen > to && !value.compare_exchange_weak(seen, to)) {
    }
}

uint64_t largest_request(ServiceKind kind, SpeedPhase phase) {
    // Uploads are capped at 10,000,000 bytes per request whatever the service. Downloads are
    // capped by service kind.
    if (phase == 2) return 10'000'000;
    switch (kind) {
        case ServiceKind::GivenHost: return 50'000'000;
        case ServiceKind::Hetzner: return 4ULL << 30;
        case ServiceKind::Netflix: return 25ULL << 20;
    }
    return 50'000'000;
}

std::string request_path(const WorkerTask& task, SpeedPhase phase, uint64_t k) {
    switch (task.kind) {
        // Upload paths carry no size, because k is passed to send_upload_request instead.
        case ServiceKind::GivenHost: return phase == 2 ? std::string("/__up") : fmt::format("/__down?bytes={}", k);
        case ServiceKind::Hetzner: return "/10GB.bin";
        case ServiceKind::Netflix: return fmt::format("/speedtest/range/0-{}?{}", k, task.query);
    }
    return "/";
}

// Counts one chunk that moved.
void count_chunk(PhaseShared& shared, WorkerResult& result, Clock::time_point worker_start, uint64_t n) {
    // done feeds the sampler and the budget checks. last_data_us only rises, so it ends as the
    // latest time any worker received data.
    shared.done += n;
    raise_to(shared.last_data_us, micros_since(shared.start));
    result.bytes += n;
    result.last_data_s = seconds_since(worker_start);
}

enum class Outcome : uint8_t { Completed, Interrupted, Ended };

// One download request of k bytes.
Outcome download(SpeedRequest& request, const WorkerTask& task, PhaseShared& shared, WorkerResult& result,
                 Clock::time_point worker_start, uint64_t k, std::vector<char>& buffer) {
    const bool ranged = task.kind == ServiceKind::Hetzner;
    // The record starts with the asked size and zero moved and status. Each exit path pushes it
    // exactly once.
    RequestRecord record{k, 0, 0};
    auto fail = [&](const Error& e) {
        result.error = e.message;
        result.requests.push_back(record);
        return Outcome::Ended;
    };
    if (Result<void> sent = send_speed_request(request, ranged, k); !sent) return fail(sent.error());
    Result<uint32_t> status = receive_status(request);
    if (!status) return fail(status.error());
    record.status = *status;
    // Only the ranged kind may answer 206. Any other status ends this worker with the code in its
    // error text, which cut_short looks for as " 429".
    if (*status != 200 && !(ranged && *status == 206))
        return fail(Error{fmt::format("the service answered {}", *status), 0});
    // Checked after the status line, so a stop that came during the wait is seen before any body
    // is read.
    if (worker_stop_check(shared)) {
        result.requests.push_back(record);
        return Outcome::Interrupted;
    }
    for (;;) {
        Result<uint64_t> got = read_speed_data(request, buffer.data(), buffer.size());
        if (!got) return fail(got.error());
        // A zero-byte read is the end of the body and completes the request.
        if (*got == 0) break;
        record.moved += *got;
        count_chunk(shared, result, worker_start, *got);
        if (worker_stop_check(shared)) {
            result.requests.push_back(record);
            return Outcome::Interrupted;
        }
    }
    result.requests.push_back(record);
    return Outcome::Completed;
}

// One upload request of k bytes.
Outcome upload(SpeedRequest& request, PhaseShared& shared, WorkerResult& result, Clock::time_point worker_start,
               uint64_t k, const std::string& payload, std::vector<char>& buffer) {
    RequestRecord record{k, 0, 0};
    auto end_with = [&](Outcome outcome) {
        result.requests.push_back(record);
        return outcome;
    };
    auto fail = [&](const Error& e) {
        result.error = e.message;
        return end_with(Outcome::Ended);
    };
    if (Result<void> sent = send_upload_request(request, k); !sent) return fail(sent.error());
    // Only the stop and finished flags are checked here. The deadline and budget are checked
    // before every block in the loop.
    if (shared.stop->load() || shared.finished.load()) return end_with(Outcome::Interrupted);
    while (record.moved < k) {
        if (Clock::now() >= shared.deadline || shared.done.load() >= shared.budget) return end_with(Outcome::Interrupted);
        // Each write sends at most one 64 KiB block, taken from the front of the same payload
        // every time.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block_size, k - record.moved));
        Result<uint64_t> written = write_speed_data(request, std::string_view(payload).substr(0, n));
        if (!written) return fail(written.error());
        // A write that moves nothing ends the worker as a stall instead of being retried.
        if (*written == 0) return fail(Error{"the upload stalled", 0});
        record.moved += *written;
        count_chunk(shared, result, worker_start, *written);
        // Skipped after the last block, so a complete body still has its status read.
        if (record.moved < k && (shared.stop->load() || shared.finished.load())) return end_with(Outcome::Interrupted);
    }
    Result<uint32_t> status = receive_status(request);
    if (!status) return fail(status.error());
    record.status = *status;
    if (*status != 200) return fail(Error{fmt::format("the service answered {}", *status), 0});
    // The record is pushed before draining, so a drain error only sets the error and does not push
    // it again.
    result.requests.push_back(record);
    Result<bool> drained = drain_response(request, buffer.data(), buffer.size(), [&shared] { return worker_stop_check(shared); });
    if (!drained) {
        result.error = drained.error().message;
        return Outcome::Ended;
    }
    // A false drain result counts as Interrupted rather than Completed.
    return *drained ? Outcome::Completed : Outcome::Interrupted;
}

}  // namespace

std::string upload_payload() {
    // Fills one 64 KiB block with xorshift steps from a fixed seed, so the payload is identical on
    // every run. Bits 24 to 31 of each state become the byte.
    std::string block(block_size, '\0');
    uint64_t x = 0x2545F4914F6CDD1DULL;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>((x >> 24) & 0xFF);
    }
    return block;
}

bool worker_stop_check(const PhaseShared& shared) {
    // A worker stops when the caller's stop flag is set, when the phase loop sets finished, when
    // the deadline passes, or when done reaches the budget.
    return shared.stop->load() || shared.finished.load() || Clock::now() >= shared.deadline ||
           shared.done.load() >= shared.budget;
}

WorkerResult transfer_worker(const WorkerTask& task, PhaseShared& shared, const std::string& payload, SpeedPhase phase) {
    WorkerResult result;
    const Clock::time_point worker_start = Clock::now();
    // A failed connect leaves a result holding only its error and no requests.
    Result<SpeedSession> session = open_speed_session(task.host, shared.port, 10'000, 5'000);
    if (!session) {
        result.error = session.error().message;
        return result;
    }
    std::vector<char> buffer(block_size, '\0');
    const bool hetzner_download = phase == 1 && task.kind == ServiceKind::Hetzner;
    // The ranged kind's download starts with one request of 4 << 30 bytes. Every other case starts
    // at 100,000 bytes and grows.
    uint64_t n = hetzner_download ? 4ULL << 30 : smallest_request;
    const uint64_t largest = largest_request(task.kind, phase);
    for (;;) {
        // When every claimed set has finished, go on to find the budget claimed and say so:
        // the workers' last sets may all end before any of them comes back to claim.
        if (shared.done.load() < shared.budget && worker_stop_check(shared)) break;
        // Claiming loop: k is the smaller of the growth size n and what remains of the budget. A
        // failed exchange reloads c and recomputes k. With a budget of 1,000,000, 950,000 claimed
        // and n at 400,000, k is 50,000.
        uint64_t c = shared.claimed.load();
        uint64_t k = 0;
        for (;;) {
            if (c >= shared.budget) break;
            k = std::min(shared.budget - c, n);
            if (shared.claimed.compare_exchange_weak(c, c + k)) break;
        }
        // The budget is fully claimed. Mark it and store the earliest such time in finish_us,
        // which becomes finish_s for the measuring window.
        if (c >= shared.budget) {
            shared.budget_used_up = true;
            lower_to(shared.finish_us, micros_since(shared.start));
            break;
        }
        ++result.request_count;
        result.largest_request = std::max(result.largest_request, k);
        const Clock::time_point request_start = Clock::now();
        // A failed open records the asked size with nothing moved and ends the worker.
        Result<SpeedRequest> request = open_speed_request(*session, phase == 2 ? "POST" : "GET", request_path(task, phase, k));
        if (!request) {
            result.error = request.error().message;
            result.requests.push_back({k, 0, 0});
            break;
        }
        const Outcome outcome = phase == 2 ? upload(*request, shared, result, worker_start, k, payload, buffer)
                                           : download(*request, task, shared, result, worker_start, k, buffer);
        // Any interruption or failure ends the worker. Only a completed request loops again.
        if (outcome != Outcome::Completed) break;
        const double took = seconds_since(request_start);
        // A request that took under half a second quadruples the next size, otherwise the size
        // stays. It is clamped between 100,000 and the kind's largest. 100,000 bytes done in 0.2 s
        // asks for 400,000 next.
        n = std::clamp(took < 0.5 ? k * 4 : k, smallest_request, largest);
    }
    return result;
}

double bytes_at(const std::vector<PhaseSample>& samples, double t) {
    // Linearly interpolates the cumulative byte count at time t, starting from an implied sample
    // of 0 bytes at 0 s. Past the last sample it holds the last count. Samples of 1000 at 1 s and
    // 3000 at 2 s give 2000 at 1.5 s.
    PhaseSample before{0, 0};
    for (const PhaseSample& s : samples) {
        if (s.seconds >= t) {
            const double gap = s.seconds - before.seconds;
            if (gap > 0)
                return static_cast<double>(before.bytes) +
                       (static_cast<double>(s.bytes) - static_cast<double>(before.bytes)) * (t - before.seconds) / gap;
            // A sample at the same time as the one before it, or before 0 s, gives its own count
            // unchanged.
            return static_cast<double>(s.bytes);
        }
        before = s;
    }
    return samples.empty() ? 0.0 : static_cast<double>(samples.back().bytes);
}

double live_rate(const std::vector<PhaseSample>& samples) {
    if (samples.empty()) return 0;
    const double s = samples.back().seconds;
    // Rate over the last second, or over all elapsed time when under one second. A last sample at
    // 0 s gives 0.
    const double r = std::max(s - 1, 0.0);
    if (r >= s) return 0;
    return std::max(bytes_at(samples, s) - bytes_at(samples, r), 0.0) * 8 / (s - r);
}

PhaseResult run_transfer_phase(const std::vector<WorkerTask>& tasks, SpeedPhase phase, const std::atomic<bool>& stop,
                               uint64_t bytes_before, const SpeedProgressSink& sink, const PhaseLimits& limits,
                               uint16_t port) {
    PhaseShared shared;
    shared.start = Clock::now();
    shared.deadline = shared.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.seconds));
    shared.stop = &stop;
    // Phase 2 uses the upload budget. Any other phase uses the download budget.
    shared.budget = phase == 2 ? limits.upload_budget : limits.download_budget;
    shared.port = port;
    // active counts running workers. Each thread decrements it on return, and a thread that failed
    // to start is decremented at once.
    shared.active = static_cast<uint32_t>(tasks.size());
    const std::string payload = phase == 2 ? upload_payload() : std::string();

    std::vector<WorkerResult> results(tasks.size());
    std::vector<std::thread> threads;
    threads.reserve(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        try {
            // Captures shared, results, payload and tasks by reference. They outlive the threads
            // because every thread is joined before returning.
            threads.emplace_back([&, i] {
                set_thread_name(fmt::format("speed-test-{}", i));
                results[i] = transfer_worker(tasks[i], shared, payload, phase);
                --shared.active;
            });
        } catch (const std::system_error&) {
            --shared.active;
        }
    }

    PhaseResult phase_result;
    std::vector<PhaseSample>& samples = phase_result.samples;
    std::optional<Clock::time_point> last_report;
    double end = 0;
    for (;;) {
        // Samples every 100 ms. The loop ends when all workers have returned, the deadline passes
        // or stop is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double p = seconds_since(shared.start);
        const uint64_t d = shared.done.load();
        const bool past = Clock::now() >= shared.deadline;
        if (shared.active.load() == 0) {
            const double last_data = static_cast<double>(shared.last_data_us.load()) / 1e6;
            // When all workers finish before the deadline, the end is the last data time, so idle
            // time after the last byte is not counted. Otherwise it is the elapsed time capped at
            // the phase length.
            end = !past && last_data > 0 ? last_data : std::min(p, limits.seconds);
            break;
        }
        if (past || stop.load()) {
            end = std::min(p, limits.seconds);
            break;
        }
        samples.push_back({p, d});
        if (!last_report || Clock::now() - *last_report >= std::chrono::milliseconds(240)) {
            // Progress is the larger of the time fraction and the byte fraction. A zero budget
            // with zero done gives 0/0, which is NaN, and then the time fraction is used alone.
            double fraction = std::max(p / limits.seconds, static_cast<double>(d) / static_cast<double>(shared.budget));
            if (std::isnan(fraction)) fraction = p / limits.seconds;
            // bytes_before is added so the reported data use runs on across phases.
            sink({live_rate(samples), d + bytes_before, static_cast<float>(std::min(fraction, 1.0)), phase});
            last_report = Clock::now();
        }
    }
    const uint64_t d = shared.done.load();
    // Closes the samples at end with the final count. It replaces the last sample when that one is
    // at or after end, so times stay in order.
    if (!samples.empty() && samples.back().seconds >= end)
        samples.back() = {end, d};
    else
        samples.push_back({end, d});
    // Setting finished makes every worker's stop check true, so each worker leaves at its next
    // check and the joins can return.
    shared.finished = true;
    for (std::thread& t : threads) t.join();
    phase_result.workers = std::move(results);
    const uint64_t finish = shared.finish_us.load();
    // no_finish means no worker found the budget used up, and then the measuring window ignores
    // finish_s.
    phase_result.has_finish = finish != no_finish;
    phase_result.finish_s = phase_result.has_finish ? static_cast<double>(finish) / 1e6 : 0;
    phase_result.budget_used_up = shared.budget_used_up.load();
    return phase_result;
}
