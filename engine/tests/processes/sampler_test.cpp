#include "processes/sampler.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "scratch_folder.h"
#include "sys/clock.h"

namespace {

constexpr uint64_t mib = 1024 * 1024;

AppGroup line(std::string key, uint64_t memory) {
    AppGroup group;
    group.key = std::move(key);
    group.private_bytes = memory;
    group.members.emplace_back();
    return group;
}

// A sampler run on a made-up clock: each snapshot costs `cost(tick)` seconds, each wait
// passes in full, and `post` accepts `posts` messages.
struct FakeRun {
    double now = 1000;
    std::vector<std::string> waits;  // "sleep 0.45", "park 0.8", in order
    std::vector<SamplerOptions> options_seen;
    std::vector<bool> first_seen;
    std::vector<SampleMessage> messages;
    std::function<double(size_t tick)> cost = [](size_t) { return 0.2; };
    std::function<void(size_t tick)> before_tick = [](size_t) {};  // called before tick 1 onwards
    size_t posts = 5;
    std::function<std::vector<AppGroup>(size_t tick)> lines;  // the tick's lines, notes.exe without it
    std::function<std::optional<IconImage>(const std::string&, uint32_t)> icon;
    // Each history record: (messages posted by then, Unix time, previous tick's start, tick's start).
    std::vector<std::tuple<size_t, uint64_t, double, double>> recorded;
    bool record = false;

    void run(SamplerControl& control, SamplerShared& shared) {
        SamplerSources sources;
        sources.clock = [this] { return now; };
        sources.take = [this](const SamplerOptions& options, bool first) {
            now += cost(options_seen.size());
            options_seen.push_back(options);
            first_seen.push_back(first);
            Snapshot snapshot;
            if (lines)
                snapshot.apps = lines(first_seen.size() - 1);
            else
                snapshot.apps.push_back(line("notes.exe", 10 * mib));
            return snapshot;
        };
        sources.unix_now = [this] { return static_cast<int64_t>(now); };
        sources.today = [] { return int64_t{20000}; };
        sources.park = [this](double s) {
            waits.push_back(fmt_wait("park", s));
            now += s;
        };
        sources.sleep = [this](double s) {
            waits.push_back(fmt_wait("sleep", s));
            now += s;
        };
        sources.icon = icon;
        if (record)
            sources.record = [this](const Snapshot& snapshot, uint64_t unix_time, double previous, double start) {
                EXPECT_EQ(snapshot.apps.size(), 1u);
                recorded.emplace_back(messages.size(), unix_time, previous, start);
            };
        run_sampler(control, shared, sources, [this](SampleMessage&& message) {
            if (messages.size() == posts) return false;
            messages.push_back(std::move(message));
            before_tick(messages.size());
            return true;
        });
    }

    static std::string fmt_wait(const char* kind, double seconds) {
        return std::string(kind) + " " + std::to_string(static_cast<int>(seconds * 1000 + 0.5));
    }
};

}  // namespace

TEST(Sampler, PacesTicksFromTheirStart) {
    SamplerControl control;
    SamplerShared shared;
    FakeRun run;
    run.posts = 6;
    // Ticks 0-2 fast, tick 3 takes 1.5 s, ticks 4-5 slow.
    run.cost = [](size_t tick) { return tick == 3 ? 1.5 : 0.2; };
    run.before_tick = [&](size_t tick) {
        if (tick == 4) control.fast = false;
    };
    run.run(control, shared);
    EXPECT_EQ(run.waits, (std::vector<std::string>{"sleep 450", "park 800", "park 800", "park 0", "park 9800", "park 9800"}));
    ASSERT_EQ(run.messages.size(), 6u);
    for (size_t i = 0; i < run.messages.size(); ++i) {
        EXPECT_EQ(run.messages[i].not_first, i != 0) << i;
        EXPECT_EQ(run.messages[i].slow, i >= 4) << i;
        EXPECT_EQ(run.first_seen[i], i == 0) << i;
    }
    // The sixth post was refused: the sampler ended without another snapshot.
    EXPECT_EQ(run.options_seen.size(), 7u);
}

// The history gets every tick but the first, once that tick's message is posted, with the start
// of the tick before; a refused post records nothing.
TEST(Sampler, RecordsEachTickAfterItsPost) {
    SamplerControl control;
    SamplerShared shared;
    FakeRun run;
    run.record = true;
    run.posts = 4;
    run.run(control, shared);
    ASSERT_EQ(run.messages.size(), 4u);
    std::vector<std::tuple<size_t, uint64_t, double, double>> expected;
    for (size_t i = 1; i < run.messages.size(); ++i)
        expected.emplace_back(i + 1, run.messages[i].unix_time, run.messages[i - 1].tick_start, run.messages[i].tick_start);
    EXPECT_EQ(run.recorded, expected);
}

TEST(Sampler, OptionsReachTheCollectorInFastTicksOnly) {
    SamplerControl control;
    control.set_options({42, true});
    SamplerShared shared;
    FakeRun run;
    run.posts = 3;
    run.before_tick = [&](size_t tick) { control.fast = tick != 1; };
    run.run(control, shared);
    ASSERT_EQ(run.options_seen.size(), 4u);
    EXPECT_EQ(run.options_seen[0], (SamplerOptions{42, true}));
    EXPECT_EQ(run.options_seen[1], SamplerOptions{});
    EXPECT_EQ(run.options_seen[2], (SamplerOptions{42, true}));
}

TEST(Sampler, StopEndsTheLoopAndItsWaits) {
    SamplerControl control;
    SamplerShared shared;
    std::atomic<int> ticks = 0;
    SamplerSources sources = system_sampler_sources(nullptr, control);
    sources.take = [&](const SamplerOptions&, bool) {
        ++ticks;
        return Snapshot{};
    };
    control.fast = false;
    // The wait after the second tick made long enough that only the stop ends it in time.
    sources.park = [&](double seconds) { control.park(seconds + 120); };
    std::thread sampler([&] { run_sampler(control, shared, sources, [](SampleMessage&&) { return true; }); });
    while (ticks < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double stopped_at = monotonic_seconds();
    control.stop();
    sampler.join();
    EXPECT_LT(monotonic_seconds() - stopped_at, 60.0);
    EXPECT_EQ(ticks, 2);
}

TEST(SamplerControl, WakesCoalesceAndSleepKeepsThem) {
    SamplerControl control;
    control.wake();
    control.wake();
    double started = monotonic_seconds();
    control.park(120);
    EXPECT_LT(monotonic_seconds() - started, 60.0);
    // The two wakes made one: the next park runs its full time.
    started = monotonic_seconds();
    control.park(0.2);
    EXPECT_GE(monotonic_seconds() - started, 0.15);

    // A wake during the plain sleep does not shorten it, and ends the next park at once.
    started = monotonic_seconds();
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        control.wake();
    });
    control.sleep(0.2);
    waker.join();
    EXPECT_GE(monotonic_seconds() - started, 0.15);
    started = monotonic_seconds();
    control.park(120);
    EXPECT_LT(monotonic_seconds() - started, 60.0);
}

TEST(MemoryGrowth, SixConsecutiveFinishedBuckets) {
    const int64_t t0 = 1'700'000'100;  // a multiple of 300
    ASSERT_EQ(t0 % 300, 0);
    struct Case {
        const char* name;
        std::vector<uint64_t> lows;  // one per bucket from t0, then the current bucket
        bool growing;
        std::vector<int64_t> skip = {};  // buckets without a tick
    };
    const std::vector<Case> cases = {
        {"steady rise", {500, 540, 580, 620, 660, 700, 700}, true},
        {"five finished", {500, 540, 580, 620, 660, 700}, false},
        {"a dip below 0.99", {500, 540, 530, 620, 660, 700, 700}, false},
        {"a dip within 0.99", {500, 540, 535, 620, 660, 700, 700}, true},
        {"under x1.2", {500, 510, 520, 540, 560, 590, 590}, false},
        {"under +100 MiB", {200, 220, 240, 260, 280, 299, 299}, false},
        {"exactly x1.2 and +100 MiB", {500, 520, 540, 560, 580, 600, 600}, true},
        {"a missing bucket", {400, 450, 500, 540, 580, 620, 660, 700, 700}, false, {2}},
    };
    for (const Case& c : cases) {
        GrowthMap growth;
        GrowingApps last;
        for (size_t i = 0; i < c.lows.size(); ++i) {
            if (std::find(c.skip.begin(), c.skip.end(), static_cast<int64_t>(i)) != c.skip.end()) continue;
            const int64_t bucket = t0 + static_cast<int64_t>(i) * 300;
            // Two ticks per bucket; the lower figure counts.
            track_memory_growth(growth, {line("app", (c.lows[i] + 50) * mib)}, bucket + 10);
            last = track_memory_growth(growth, {line("app", c.lows[i] * mib)}, bucket + 200);
        }
        EXPECT_EQ(last.contains("app"), c.growing) << c.name;
    }

    // The figures, and a gap of 601 s that starts afresh.
    GrowthMap growth;
    GrowingApps growing;
    int64_t now = t0;
    for (uint64_t low : {500, 540, 580, 620, 660, 700, 700}) {
        growing = track_memory_growth(growth, {line("app", low * mib), line("other", mib)}, now);
        now += 300;
    }
    ASSERT_EQ(growing.size(), 1u);
    EXPECT_EQ(growing.at("app"), (MemoryGrowth{500 * mib, 700 * mib, 30}));
    EXPECT_TRUE(track_memory_growth(growth, {line("app", 700 * mib)}, now - 300 + 299).contains("app"));
    EXPECT_FALSE(growth.contains("other"));  // absent from a snapshot: its series goes
    EXPECT_TRUE(track_memory_growth(growth, {line("app", 700 * mib)}, now - 1 + 601).empty());
    EXPECT_EQ(growth.at("app").buckets.size(), 1u);
    // The clock going back starts afresh too.
    track_memory_growth(growth, {line("app", 700 * mib)}, now + 900);
    track_memory_growth(growth, {line("app", 700 * mib)}, now + 100);
    EXPECT_EQ(growth.at("app").buckets.size(), 1u);
}

TEST(SamplerBookkeeping, MarksSeenAndSavesOncePerMinute) {
    ScratchFolder folder;
    SamplerShared shared;
    shared.marks.path = folder.file("seen.txt");
    BookkeepingState state;
    Snapshot snapshot;
    snapshot.apps.push_back(line("notes.exe", mib));
    sampler_bookkeeping(shared, snapshot, 1'700'000'000, 20000, 10.0, state);
    EXPECT_TRUE(shared.marks.entries.contains("notes.exe"));
    EXPECT_TRUE(exists(folder.file("seen.txt")));
    EXPECT_FALSE(shared.marks.dirty);

    snapshot.apps.push_back(line("paint.exe", mib));
    sampler_bookkeeping(shared, snapshot, 1'700'000'001, 20000, 69.0, state);
    EXPECT_TRUE(shared.marks.dirty);  // under a minute: not saved yet
    sampler_bookkeeping(shared, snapshot, 1'700'000'002, 20000, 70.0, state);
    EXPECT_FALSE(shared.marks.dirty);
    EXPECT_NE(read_bytes(folder.file("seen.txt")).find("paint.exe"), std::string::npos);
}

TEST(Sampler, ExtractsEachProgramIconOnceOnShownTicksAtTheWindowsSize) {
    SamplerControl control;
    control.icon_size = 30;
    SamplerShared shared;
    FakeRun run;
    run.posts = 3;
    // Tick 1 comes while the window is hidden.
    run.before_tick = [&](size_t tick) { control.fast = tick != 1; };
    const auto with_path = [](std::string key, std::optional<std::string> path) {
        AppGroup group = line(std::move(key), mib);
        group.image_path = std::move(path);
        return group;
    };
    // Tick 0: two programs and a line without a path; tick 1 adds one whose file has no icon,
    // asked for at tick 2; tick 2 spells the first path in other letter case.
    run.lines = [&](size_t tick) {
        std::vector<AppGroup> lines = {with_path("a", "C:\\Apps\\Mail.exe"), with_path("b", "C:\\Apps\\Notes.exe"),
                                       with_path("::services", std::nullopt)};
        if (tick >= 1) lines.push_back(with_path("c", "C:\\Apps\\Plain.exe"));
        if (tick == 2) lines[0].image_path = "c:\\APPS\\MAIL.EXE";
        return lines;
    };
    std::vector<std::string> asked;
    run.icon = [&](const std::string& path, uint32_t size) -> std::optional<IconImage> {
        asked.push_back(path + " @" + std::to_string(run.first_seen.size() - 1));
        EXPECT_EQ(size, 30u);
        if (path.find("Plain") != std::string::npos) return std::nullopt;
        return IconImage{std::vector<uint8_t>(4, 255), 1, 1};
    };
    run.run(control, shared);
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\Apps\\Mail.exe @0", "C:\\Apps\\Notes.exe @0",
                                               "C:\\Apps\\Plain.exe @2"}));
    ASSERT_EQ(run.messages.size(), 3u);
    ASSERT_EQ(run.messages[0].icons.size(), 2u);
    EXPECT_EQ(run.messages[0].icons[0].key, "c:\\apps\\mail.exe");
    EXPECT_EQ(run.messages[0].icons[1].pixels, std::vector<uint8_t>(4, 255));
    EXPECT_TRUE(run.messages[1].icons.empty());
    EXPECT_TRUE(run.messages[2].icons.empty());
}

TEST(Sampler, ImageEdgesFollowTheDisplayScale) {
    const struct {
        double scale;
        double base;
        uint32_t edge;
    } cases[] = {{1.0, 20, 20}, {1.5, 20, 30}, {1.25, 22, 28}, {0.25, 20, 10}, {0.25, 22, 11}, {0.25, 48, 24},
                 {2.0, 48, 96}, {1e12, 48, UINT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(scaled_edge(c.scale, c.base), c.edge) << c.scale << " " << c.base;
}
