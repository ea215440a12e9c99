/*
 * Measures memory read, write and copy speed with worker threads that each own one slice of one
 * large block. run_memory_test plans the workers from the processor count, allocates, starts the
 * threads and then publishes two Gate barriers through Shared. In each round the measuring thread
 * sets the mode and active count, passes the start gate, and times until every thread has passed
 * the end gate. Each phase alternates all workers and half of them and keeps the best rate; a Quit
 * round ends the workers before they are joined. The other functions turn sticks and a channel
 * guess into a peak estimate, advice and text.
 */
#include "benchmarks/memory_test.h"

#include <emmintrin.h>

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/unicode.h"
#include "sys/clock.h"
#include "sys/memory_block.h"
#include "sys/system.h"
#include "sys/threads.h"

namespace {

constexpr size_t block_bytes = 64;

// A reusable barrier for a fixed number of parties. (libstdc++'s std::barrier can miss a wake-up
// where there is no futex, as on Windows.)
class Gate {
public:
    explicit Gate(uint32_t parties) : parties_(parties) {}
    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        const uint64_t generation = generation_;
        // The last arrival resets the count and bumps the generation, and waiters wait for the
        // generation to change, not the count; a spurious wake-up, or a fast thread already
        // arriving for the next round, cannot release a waiter early.
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++generation_;
            // Unlocking before notify lets woken threads take the mutex without waiting for the
            // notifier.
            lock.unlock();
            opened_.notify_all();
            return;
        }
        opened_.wait(lock, [&] { return generation_ != generation; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    const uint32_t parties_;
    uint32_t arrived_ = 0;
    uint64_t generation_ = 0;
};

// Read, Write and Copy double as phase numbers 0 to 2, which are passed straight as the mode.
enum Mode : uint32_t { Read = 0, Write = 1, Copy = 2, Quit = 3 };

// What the measuring thread shares with its workers for one run.
struct Shared {
    // mode and active are stored before the measuring thread enters the start gate, and the gate's
    // mutex orders them before the workers read them, so relaxed order is enough.
    std::atomic<uint32_t> mode{Write};
    std::atomic<uint32_t> active{0};
    // Reads fold into sink so their loaded data is used.
    std::atomic<uint64_t> sink{0};
    // Stored after the workers start; end_gate is stored second, so a worker that sees it
    // (acquire) also sees start_gate.
    std::atomic<Gate*> start_gate{nullptr};
    std::atomic<Gate*> end_gate{nullptr};
};

void read_slice(const unsigned char* slice, uint64_t blocks, std::atomic<uint64_t>& sink) {
    // Four accumulators, one per 16-byte quarter of each 64-byte block; aligned loads need the
    // slice to start on a 16-byte boundary.
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (uint64_t i = 0; i < blocks; ++i) {
        const auto* p = reinterpret_cast<const __m128i*>(slice + i * block_bytes);
        a = _mm_xor_si128(a, _mm_load_si128(p));
        b = _mm_xor_si128(b, _mm_load_si128(p + 1));
        c = _mm_xor_si128(c, _mm_load_si128(p + 2));
        d = _mm_xor_si128(d, _mm_load_si128(p + 3));
    }
    const __m128i all = _mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
    // Folds 128 bits to 64 by xoring the two halves.
    const uint64_t folded = static_cast<uint64_t>(_mm_cvtsi128_si64(all)) ^
                            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(all, all)));
    sink.fetch_xor(folded, std::memory_order_relaxed);
}

void write_slice(unsigned char* slice, uint64_t blocks) {
    // Non-temporal stores, with the fence after the loop so every store is complete before the
    // worker reaches the end gate.
    const __m128i fill = _mm_set1_epi8(0x5A);
    for (uint64_t i = 0; i < blocks; ++i) {
        auto* p = reinterpret_cast<__m128i*>(slice + i * block_bytes);
        _mm_stream_si128(p, fill);
        _mm_stream_si128(p + 1, fill);
        _mm_stream_si128(p + 2, fill);
        _mm_stream_si128(p + 3, fill);
    }
    _mm_sfence();
}

void copy_slice(unsigned char* slice, uint64_t blocks) {
    // Copies the slice's first half onto its second half: 10 blocks give half 5 and copy blocks
    // 0–4 to 5–9; with an odd count the last block goes unused.
    const uint64_t half = blocks / 2;
    const uint64_t count = std::min(blocks - half, half);
    for (uint64_t i = 0; i < count; ++i) {
        const auto* from = reinterpret_cast<const __m128i*>(slice + i * block_bytes);
        auto* to = reinterpret_cast<__m128i*>(slice + (half + i) * block_bytes);
        _mm_stream_si128(to, _mm_load_si128(from));
        _mm_stream_si128(to + 1, _mm_load_si128(from + 1));
        _mm_stream_si128(to + 2, _mm_load_si128(from + 2));
        _mm_stream_si128(to + 3, _mm_load_si128(from + 3));
    }
    _mm_sfence();
}

void memory_test_worker(Shared& shared, unsigned char* slice, uint64_t blocks, uint32_t index) {
    while (!shared.end_gate.load(std::memory_order_acquire)) std::this_thread::yield();
    Gate& start_gate = *shared.start_gate.load(std::memory_order_acquire);
    Gate& end_gate = *shared.end_gate.load(std::memory_order_acquire);
    for (;;) {
        start_gate.arrive_and_wait();
        const uint32_t mode = shared.mode.load(std::memory_order_relaxed);
        if (mode == Quit) {
            end_gate.arrive_and_wait();
            return;
        }
        // Workers at or past the active count pass both gates idle, which keeps every party count
        // the same.
        if (index < shared.active.load(std::memory_order_relaxed)) {
            if (mode == Read) read_slice(slice, blocks, shared.sink);
            else if (mode == Write) write_slice(slice, blocks);
            else copy_slice(slice, blocks);
        }
        end_gate.arrive_and_wait();
    }
}

}  // namespace

MemoryWorkerPlan memory_worker_plan(uint32_t logical_processors, uint64_t blocks) {
    // 16 logical processors give 8 workers, 1 gives 1 and 0 gives 2; slices round down to an even
    // count: 8,388,608 blocks over 6 workers give 1,398,100.
    const uint32_t workers = logical_processors == 0 ? 2 : std::max<uint32_t>(logical_processors / 2, 1);
    return {workers, blocks / workers / 2 * 2};
}

MemoryOutcome run_memory_test(const std::atomic<bool>& stop, const std::function<void(const MemoryProgress&)>& progress,
                              const MemoryTestSize& size) {
    const MemoryWorkerPlan plan = memory_worker_plan(processor_count(), size.blocks);
    // Too few blocks gives 0: 3 blocks over 2 workers gives 3 / 2 / 2 * 2 = 0.
    if (plan.slice_blocks == 0) return {MemoryTestEnd::NoMemory, {}};
    const uint64_t slice_bytes = plan.slice_blocks * block_bytes;
    // Only whole slices are allocated; blocks left over by the rounding are not.
    MemoryBlock block = MemoryBlock::allocate(static_cast<size_t>(slice_bytes * plan.workers));
    if (!block) return {MemoryTestEnd::NoMemory, {}};

    Shared shared;
    std::vector<NamedThread> workers;
    for (uint32_t i = 0; i < plan.workers; ++i) {
        // Workers are numbered as they start, so the active count always names started ones.
        const auto index = static_cast<uint32_t>(workers.size());
        unsigned char* slice = block.data() + index * slice_bytes;
        Result<NamedThread> started =
            start_named_thread("memory-test", 256 * 1024, [&shared, slice, blocks = plan.slice_blocks, index] {
                memory_test_worker(shared, slice, blocks, index);
            });
        // A thread that fails to start is skipped, so fewer workers than planned can run, while
        // the rates still report plan.workers.
        if (started) workers.push_back(std::move(*started));
    }
    if (workers.empty()) return {MemoryTestEnd::NoWorkers, {}};

    const auto started = static_cast<uint32_t>(workers.size());
    // The parties are the started workers plus the measuring thread.
    Gate start_gate(started + 1);
    Gate end_gate(started + 1);
    shared.start_gate.store(&start_gate, std::memory_order_release);
    shared.end_gate.store(&end_gate, std::memory_order_release);
    // Timed from entering the start gate to leaving the end gate, so the round covers the slowest
    // active worker.
    auto round = [&](uint32_t mode, uint32_t active) {
        shared.mode.store(mode, std::memory_order_relaxed);
        shared.active.store(active, std::memory_order_relaxed);
        const double t0 = monotonic_seconds();
        start_gate.arrive_and_wait();
        end_gate.arrive_and_wait();
        return monotonic_seconds() - t0;
    };

    // Its time is thrown away; it only writes every slice once before timing starts.
    round(Write, started);  // warm-up: every slice written once
    double best[3] = {0, 0, 0};
    bool stopped = false;
    for (uint8_t phase = 0; phase < 3 && !stopped; ++phase) {
        const double phase_start = monotonic_seconds();
        for (uint64_t count = 0;; ++count) {
            if (stop.load()) {
                stopped = true;
                break;
            }
            // Rounds alternate all workers and half of them: with 8 workers, 8, 4, 8, 4 and so on.
            const uint32_t active = count % 2 == 0 ? started : std::max<uint32_t>(started / 2, 1);
            const double seconds = round(phase, active);
            if (seconds > 0) {
                // Copy also counts the whole slice, half read and half written. For example, 8
                // slices of 64 MiB in 0.02 s give about 26.8 GB/s.
                const double rate = static_cast<double>(active) * static_cast<double>(slice_bytes) / seconds;
                if (!std::isnan(rate)) best[phase] = std::max(best[phase], rate);
            }
            const double t = monotonic_seconds() - phase_start;
            if (progress) {
                // Each phase fills a third: phase 1 after 1 s of 2 gives (0.5 + 1) / 3 = 0.5.
                const auto fraction = static_cast<float>((std::min(t / size.phase_seconds, 1.0) + phase) / 3);
                progress({best[phase], fraction, phase});
            }
            // The phase ends after the first round past phase_seconds, so every phase not stopped
            // runs at least one round.
            if (t >= size.phase_seconds) break;
        }
    }
    // The Quit round runs after a stop as well, so every worker returns and join can finish.
    round(Quit, 0);
    for (NamedThread& worker : workers) worker.join();
    if (stopped) return {MemoryTestEnd::Stopped, {}};

    MemoryOutcome outcome;
    // A phase that never measured a positive rate is reported as absent.
    auto present = [](double rate) { return rate > 0 ? std::optional<double>(rate) : std::nullopt; };
    outcome.rates = {present(best[0]), present(best[1]), present(best[2]), plan.workers};
    return outcome;
}

std::string memory_test_notice(MemoryTestEnd end, OwnSystem system) {
    switch (end) {
        case MemoryTestEnd::NoMemory:
            return fmt::format("The test could not run: {} did not give Varnoke 512 MB of memory to measure with. Close "
                               "something large and try again.",
                               system == OwnSystem::Linux ? "the system" : "Windows");
        case MemoryTestEnd::NoWorkers: return "Varnoke could not start the test.";
        case MemoryTestEnd::Done:
        case MemoryTestEnd::Stopped: break;
    }
    return {};
}

std::optional<MemoryEstimate> memory_peak_estimate(const std::vector<MemoryStick>& sticks, const ChannelGuess& channels) {
    uint32_t mts = 0;
    // The lowest nonzero configured speed across the sticks; with none configured there is no
    // estimate.
    for (const MemoryStick& stick : sticks) {
        if (stick.configured_mts != 0 && (mts == 0 || stick.configured_mts < mts)) mts = stick.configured_mts;
    }
    if (mts == 0) return std::nullopt;
    MemoryEstimate estimate;
    for (const MemoryStick& stick : sticks) {
        // The kind of the first stick whose kind is not blank.
        const std::string_view kind = trim_white_space(stick.kind);
        if (!kind.empty()) {
            estimate.kind = std::string(kind);
            break;
        }
    }
    // Kinds beginning with "LP", in any case, give no estimate.
    if (ascii_istarts_with(estimate.kind, "LP")) return std::nullopt;
    switch (channels.kind) {
        case ChannelGuess::Kind::Single:
        case ChannelGuess::Kind::SingleBySlotNames: estimate.channels = 1; break;
        case ChannelGuess::Kind::Channels: estimate.channels = channels.channels; break;
        case ChannelGuess::Kind::LikelyDual:
            estimate.channels = 2;
            estimate.guessed = true;
            break;
        case ChannelGuess::Kind::Unknown: return std::nullopt;
    }
    estimate.mts = mts;
    // Channels × MT/s × 10^6 × 8 bytes: 2 channels at 4800 MT/s give 76.8 GB/s.
    estimate.peak = static_cast<double>(estimate.channels) * static_cast<double>(mts) * 1'000'000.0 * 8.0;
    return estimate;
}

std::vector<BenchNote> memory_test_advice(const std::vector<MemoryStick>& sticks, const ChannelGuess& channels) {
    std::vector<BenchNote> notes;
    if (channels.kind == ChannelGuess::Kind::Single)
        notes.push_back({"One stick uses one channel. A second, matching stick in the right slot would about double this.", 2});
    uint32_t rated = 0, configured = 0;
    for (const MemoryStick& stick : sticks) {
        if (stick.speed_mts != 0 && (rated == 0 || stick.speed_mts < rated)) rated = stick.speed_mts;
        if (stick.configured_mts != 0 && (configured == 0 || stick.configured_mts < configured))
            configured = stick.configured_mts;
    }
    // Advice only when the rating exceeds the running speed by more than a twentieth in integer
    // steps: rated 3200 and configured 2666 give 2799 < 3200, and round((3200 / 2666 − 1) × 100) =
    // 20%.
    if (rated != 0 && configured != 0 && rated > configured + configured / 20) {
        const double faster = std::round((static_cast<double>(rated) / configured - 1) * 100);
        notes.push_back({fmt::format("The sticks are made for {} MT/s but run at {}. Turning on XMP or EXPO in the firmware "
                                     "settings would make memory about {:.0f}% faster.",
                                     rated, configured, faster),
                         2});
    }
    return notes;
}

std::string memory_summary_line(const MemoryEstimate& estimate) {
    static constexpr const char* words[] = {"one channel", "two channels", "three channels", "four channels"};
    // 1 to 4 are written as words; any other count, 0 included, is written as a number.
    const std::string channels = estimate.channels >= 1 && estimate.channels <= 4 ? words[estimate.channels - 1]
                                                                                   : fmt::format("{} channels", estimate.channels);
    return fmt::format("{} at {} MT/s in {}{}", estimate.kind.empty() ? "Memory" : estimate.kind, estimate.mts, channels,
                       estimate.guessed ? " (probably)" : "");
}

GbpsText format_gbps(double bytes_per_second) {
    // NaN and negative rates show as 0; below 99.95 GB/s one decimal is kept, so 25.43e9 gives
    // "25.4", and above it 123.4e9 gives "123".
    const double gb = std::max(std::isnan(bytes_per_second) ? 0.0 : bytes_per_second, 0.0) / 1e9;
    return {gb < 99.95 ? fmt::format("{:.1f}", gb) : fmt::format("{:.0f}", gb), "GB/s"};
}
