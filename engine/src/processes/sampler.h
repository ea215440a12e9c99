#pragma once
// The sampler: one snapshot of the PC after another on its own thread, the bookkeeping that
// must see every sample (apps seen, apps whose memory keeps growing), and one message per tick
// to the UI thread. The second tick follows the first after 450 ms; after that each tick waits
// 1 s (fast) or 10 s (slow) from its own start, and a wake ends the wait at once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processes/marks.h"
#include "processes/sampler_options.h"
#include "processes/snapshot.h"
#include "sys/icons.h"

// A program's icon, extracted once per run.
struct ProgramIcon {
    std::string key;  // the program file's path, lower-cased
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

// An app whose memory has kept growing over the last half hour.
struct MemoryGrowth {
    uint64_t first_low = 0;  // the lowest memory in the first of the six buckets judged
    uint64_t last_low = 0;   // and in the last
    uint32_t minutes = 30;
    bool operator==(const MemoryGrowth&) const = default;
};
using GrowingApps = std::map<std::string, MemoryGrowth, std::less<>>;

// One tick's message to the UI thread.
struct SampleMessage {
    Snapshot snapshot;
    std::vector<ProgramIcon> icons;
    SeenKeySet new_today;
    GrowingApps growing;
    double tick_start = 0;   // when the tick started, monotonic seconds
    uint64_t unix_time = 0;  // and by the system clock
    bool not_first = false;  // false only for the first tick
    bool slow = false;       // the tick was slow (the window not shown)
    std::optional<std::string> seen_not_saved;  // the sentence of a failed save of seen.txt
};

// Per app key: the lowest memory of each five-minute bucket (start, bytes), at most 7, and the
// Unix second of the last update (0 when new).
struct GrowthSeries {
    std::deque<std::pair<int64_t, uint64_t>> buckets;
    int64_t last_seen = 0;
};
using GrowthMap = std::map<std::string, GrowthSeries, std::less<>>;

// What the sampler shares with the UI thread under one lock.
struct SamplerShared {
    std::mutex lock;
    SeenMarks marks;
    GrowthMap growth;
};

// The sampler's memory of its seen-marks saves.
struct BookkeepingState {
    SeenSaveCadence seen_save;
};

// Updates the growth series with the lines' memory at unix_now and gives the lines that keep
// growing: six consecutive finished buckets, each at least 0.99 times the one before, the last
// at least 1.2 times and 100 MiB above the first. A gap of 601 s or more (or the clock going
// back) starts a series afresh; series of keys not in `lines` are dropped.
GrowingApps track_memory_growth(GrowthMap& growth, const std::vector<AppGroup>& lines, int64_t unix_now);

struct Bookkeeping {
    SeenKeySet new_today;
    GrowingApps growing;
    std::optional<std::string> seen_not_saved;  // the error's sentence when the save failed
};
// One tick's bookkeeping, under the caller's hold of shared.lock: seen marks and new keys,
// memory growth, and the seen.txt save at most once a minute and at once on a new day.
Bookkeeping sampler_bookkeeping(SamplerShared& shared, const Snapshot& snapshot, int64_t unix_now, int64_t today,
                                double now_seconds, BookkeepingState& state);

// The UI thread's hold on the sampler: the fast flag, the options, and the park token.
class SamplerControl {
public:
    std::atomic<bool> fast{true};
    // The edge, in pixels, at which program icons are extracted (the window sets it from its
    // display scale).
    std::atomic<uint32_t> icon_size{20};

    SamplerOptions options() const;
    void set_options(const SamplerOptions& options);

    // A fresh sample at once: ends the current wait, or the next one when none runs. Several
    // wakes before a wait count as one.
    void wake();
    // Ends the sampler at its next wait or tick.
    void stop();
    bool stopped() const;

    // The sampler's waits. park ends early on a wake (which it uses up) or a stop; sleep ends
    // early only on a stop, keeping a wake for the next park.
    void park(double seconds);
    void sleep(double seconds);

    // The sampler thread's end, marked as its body returns; waited for at exit at most
    // `seconds`, as a tick's system calls can take seconds. Whether it has ended.
    void mark_ended();
    bool wait_ended(double seconds);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    SamplerOptions options_;
    bool woken_ = false;
    bool stopped_ = false;
    bool ended_ = false;
};

// Where the sampler's readings and waits come from: the system, or a test's stand-ins.
struct SamplerSources {
    std::function<double()> clock;                                            // monotonic seconds
    std::function<Snapshot(const SamplerOptions& options, bool first)> take;  // one snapshot
    std::function<int64_t()> unix_now;
    std::function<int64_t()> today;  // the local day number
    std::function<void(double)> park;
    std::function<void(double)> sleep;
    // A program file's icon (icon_pixels); null sends none.
    std::function<std::optional<IconImage>(const std::string& path, uint32_t size)> icon;
    // The history of every tick but the first, on this thread once the tick's message is posted:
    // a slow disk holds up the next tick, never the window. Null records nothing.
    std::function<void(const Snapshot& snapshot, uint64_t unix_time, double previous_tick_start, double tick_start)>
        record;
};

// An image edge of `base` logical pixels at the display scale, in device pixels: the scale
// taken as at least 0.5, the product rounded (rows draw program icons at 20, the window's own
// icon is 22 and 48).
uint32_t scaled_edge(double scale, double base);

// The system's readings over a collector of `cards`, made at the first tick; waits on control.
SamplerSources system_sampler_sources(std::shared_ptr<const CardLibrary> cards, SamplerControl& control);

// The sampler thread's body: ticks until `post` refuses a message or control is stopped.
void run_sampler(SamplerControl& control, SamplerShared& shared, const SamplerSources& sources,
                 const std::function<bool(SampleMessage&&)>& post);
