/*
 * Tests the live charts. record_live_sample feeds whole-PC snapshots into per-metric rings and
 * per-app load histories. live_chart_series, memory_chart_entries, active_chart_apps and
 * refresh_live_chart_series turn that state into drawn lines, each tied to a colour through
 * series_slots and series_colours. The helpers build AppGroup lines and Snapshots with the memory
 * figures fixed, and record() spaces samples one second apart so timestamps and generations
 * advance together. Several tests preset series_slots or the drawn_* fields by hand to see whether
 * recording and series building keep, reuse or clear them.
 */
#include "history/live_charts.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Builds an app line keyed `key` and named "App " + key. Any metric left out is zero, and GPU is
// absent, so each test sets only the figure it checks.
AppGroup line(std::string key, float cpu, double disk = 0, std::optional<float> gpu = std::nullopt,
              uint64_t memory = 0) {
    AppGroup l;
    // The name must be built before `key` is moved from on the next line; in the other order the
    // name would read from a moved-from string.
    l.name = "App " + key;
    l.key = std::move(key);
    l.cpu_share = cpu;
    l.io_bytes_per_sec = disk;
    l.gpu_share = gpu;
    l.private_bytes = memory;
    return l;
}

// Memory stays at 4 of 16 in every sample, so only CPU and the app list vary between the snapshots
// a test builds.
Snapshot live_sample(float cpu, std::vector<AppGroup> apps = {}) {
    Snapshot s;
    s.cpu_busy = cpu;
    s.mem_used = 4;
    s.mem_total = 16;
    s.apps = std::move(apps);
    return s;
}

// Records n samples one second apart from `start`.
double record(LiveCharts& charts, const Snapshot& s, int n, double start) {
    // Returns the time after the last sample, so calls chain as t = record(..., t) without gaps
    // that could trigger the restart after a long pause.
    for (int i = 0; i < n; ++i) record_live_sample(charts, s, start + i);
    return start + n;
}

// Gives keys like "1-3" for round 1, app 3, so each round's apps are distinct and can be counted
// by round.
std::string fmt_key(int round, int i) { return std::to_string(round) + "-" + std::to_string(i); }



}  // namespace

// Sample i carries CPU i/100, so after 61 samples the first (0.00) has been pushed out of every
// 60-value ring. The front is then 0.01 and the back 0.60, while generation still counts all 61
// samples.
TEST(LiveCharts, RingsHoldTheLastMinute) {
    LiveCharts charts;
    double t = 0;
    for (int i = 0; i < 61; ++i) record_live_sample(charts, live_sample(static_cast<float>(i) / 100), t++);
    for (const auto* ring : {&charts.cpu, &charts.memory, &charts.disk, &charts.gpu, &charts.net_down, &charts.net_up})
        EXPECT_EQ(ring->size(), 60u);
    EXPECT_FLOAT_EQ(charts.cpu.front(), 0.01f);
    EXPECT_FLOAT_EQ(charts.cpu.back(), 0.60f);
    EXPECT_EQ(charts.generation, 61u);
}

// Every whole-PC figure here is out of range or unusable: negative CPU, NaN disk, zero memory
// total, a GPU load marked invalid and an infinite download rate. Each is expected to record as 0,
// and only the finite upload of 300 passes through. gpu_reported follows gpu_valid, not gpu_load.
TEST(LiveCharts, SanitisedWholePcFigures) {
    Snapshot s = live_sample(-0.5f);
    s.io_per_sec = std::nan("");
    s.mem_total = 0;
    s.gpu_valid = false;
    s.gpu_load = 0.7f;
    s.net_valid = true;
    s.net_recv_per_sec = std::numeric_limits<double>::infinity();
    s.net_sent_per_sec = 300;
    LiveCharts charts;
    record_live_sample(charts, s, 0);
    EXPECT_EQ(charts.cpu, std::vector<float>{0});
    EXPECT_EQ(charts.disk, std::vector<float>{0});
    EXPECT_EQ(charts.memory, std::vector<float>{0});
    EXPECT_EQ(charts.gpu, std::vector<float>{0});
    EXPECT_FALSE(charts.gpu_reported);
    EXPECT_EQ(charts.net_down, std::vector<float>{0});
    EXPECT_EQ(charts.net_up, std::vector<float>{300});
    EXPECT_TRUE(charts.net_reported);
}

// Samples at 100 and 101, then a third after `gap` seconds. Below 61 s the rings just grow to 3
// values. At 61 s or more they restart with the new value alone and generation goes back to 1. The
// test expects drawn_scheme to move from 0 to 2, series slots to survive, and the slotted app to
// come back with a one-entry history.
TEST(LiveCharts, GapOfAMinuteStartsAfresh) {
    struct Case {
        double gap;
        size_t values;
    };
    for (const Case c : {Case{60.9, 3}, Case{61, 1}, Case{61.5, 1}}) {
        LiveCharts charts;
        charts.series_slots.assign({"a"});
        record_live_sample(charts, live_sample(0.1f, {line("a", 0.5f)}), 100);
        record_live_sample(charts, live_sample(0.1f, {line("a", 0.5f)}), 101);
        // Set by hand so the test can see whether a restart changes the drawn state.
        charts.drawn_scheme = 0;
        charts.drawn_generation = 2;
        record_live_sample(charts, live_sample(0.2f, {line("a", 0.5f)}), 101 + c.gap);
        EXPECT_EQ(charts.cpu.size(), c.values) << c.gap;
        if (c.values == 1) {
            EXPECT_EQ(charts.generation, 1u);
            EXPECT_EQ(charts.drawn_scheme, 2);
            EXPECT_TRUE(charts.series_slots.contains("a"));
            // The slot's app was busy in this very sample: back with a history of one.
            ASSERT_TRUE(charts.apps.contains("a"));
            EXPECT_EQ(charts.apps.at("a").history.size(), 1u);
        }
    }
}

// Eight CPU users at 1% to 8%, a lone disk user, a lone GPU user, a memory-only app and "tie" at
// 3%. The six busiest by CPU (cpu2 to cpu7) are tracked, and so are the disk and GPU users. Memory
// alone does not get an app tracked. "tie" equals cpu2 but comes later in the snapshot, so it
// loses the sixth CPU place.
TEST(LiveCharts, TracksTheSixBusiestOfEachMetric) {
    std::vector<AppGroup> apps;
    for (int i = 0; i < 8; ++i) apps.push_back(line("cpu" + std::to_string(i), 0.01f * static_cast<float>(i + 1)));
    apps.push_back(line("disk", 0, 5000));
    apps.push_back(line("gpu", 0, 0, 0.2f));
    apps.push_back(line("memory hog", 0, 0, std::nullopt, 8'000'000'000));
    apps.push_back(line("tie", 0.03f));  // equal to cpu2, later in the snapshot
    LiveCharts charts;
    record_live_sample(charts, live_sample(0.5f, apps), 0);
    for (const char* tracked : {"cpu7", "cpu6", "cpu5", "cpu4", "cpu3", "cpu2", "disk", "gpu"})
        EXPECT_TRUE(charts.apps.contains(tracked)) << tracked;
    for (const char* left : {"cpu1", "cpu0", "memory hog", "tie"}) EXPECT_FALSE(charts.apps.contains(left)) << left;
    // The GPU share lands in the third AppLoad field, with CPU and disk at zero.
    EXPECT_EQ(charts.apps.at("gpu").history, (std::vector<AppLoad>{{0, 0, 0.2f}}));
}

// Both apps are seen once, then leave the snapshot. Until 60 generations have passed unseen,
// "gone" is still tracked and gets zero loads. One generation later it is dropped, while "kept"
// survives because it holds a series slot.
TEST(LiveCharts, ForgetsIdleAppsUnlessDrawn) {
    LiveCharts charts;
    charts.series_slots.assign({"kept"});
    double t = record(charts, live_sample(0.1f, {line("gone", 0.2f), line("kept", 0.2f)}), 1, 0);
    // Both leave the snapshot: they keep their names and receive zeros.
    t = record(charts, live_sample(0.1f), 59, t);
    ASSERT_TRUE(charts.apps.contains("gone"));
    EXPECT_EQ(charts.apps.at("gone").name, "App gone");
    EXPECT_EQ(charts.apps.at("gone").history.back(), AppLoad{});
    t = record(charts, live_sample(0.1f), 1, t);  // generation 61: 60 since last seen
    EXPECT_TRUE(charts.apps.contains("gone"));
    record(charts, live_sample(0.1f), 1, t);  // 61 since last seen
    EXPECT_FALSE(charts.apps.contains("gone"));
    EXPECT_TRUE(charts.apps.contains("kept"));
}

// Thirty apps are seen against a cap of 24. Dropping oldest-first would remove all six from round
// 0, but "0-0" is protected by its slot. So round 0 loses five and the sixth removal falls on
// round 1, which leaves 5 of its 6.
TEST(LiveCharts, KeepsAtMost24Apps) {
    LiveCharts charts;
    // Five samples of six new apps each: 30 entries, the oldest six seen first.
    double t = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<AppGroup> apps;
        for (int i = 0; i < 6; ++i) apps.push_back(line(fmt_key(round, i), 0.1f));
        // The slot is assigned before the first sample so "0-0" is protected from the start.
        if (round == 0) charts.series_slots.assign({fmt_key(0, 0)});
        t = record(charts, live_sample(0.1f, apps), 1, t);
    }
    EXPECT_EQ(charts.apps.size(), 24u);
    EXPECT_TRUE(charts.apps.contains(fmt_key(0, 0)));  // in a slot
    EXPECT_FALSE(charts.apps.contains(fmt_key(0, 1)));
    int second_round = 0;
    for (int i = 0; i < 6; ++i) second_round += charts.apps.contains(fmt_key(1, i)) ? 1 : 0;
    EXPECT_EQ(second_round, 5);
}

// Six samples without apps, then four with "a" at 40% of a 50% PC. a's series is padded with
// leading zeros to the ring's 10 values. "Everything else" is the whole-PC value minus the apps:
// 0.5 while no app ran, 0.5 - 0.4 = 0.1 afterwards. The first slot maps to colour 1, and the
// remainder line uses colour 5.
TEST(LiveChartSeries, AppSeriesLineUpWithTheNewestValues) {
    LiveCharts charts;
    double t = record(charts, live_sample(0.5f), 6, 0);
    record(charts, live_sample(0.5f, {line("a", 0.4f)}), 4, t);
    const std::vector<ChartSeries> series = live_chart_series(charts, ChartMetric::Processor);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].name, "App a");
    EXPECT_EQ(series[0].colour, 1u);
    EXPECT_EQ(series[0].values, (std::vector<float>{0, 0, 0, 0, 0, 0, 0.4f, 0.4f, 0.4f, 0.4f}));
    EXPECT_EQ(series[1].name, "Everything else");
    EXPECT_EQ(series[1].colour, 5u);
    ASSERT_EQ(series[1].values.size(), 10u);
    EXPECT_FLOAT_EQ(series[1].values[0], 0.5f);
    EXPECT_FLOAT_EQ(series[1].values[9], 0.1f);
    EXPECT_EQ(charts.series_colours, (std::unordered_map<std::string, uint32_t>{{"a", 1}}));
}

// Whether an app is drawn depends on its mean over the minute, not its peak. 0.6% for 60 samples
// qualifies, but 25% in one sample averages about 0.42% and does not. Disk is judged against the
// whole-PC rate: of 100 MB/s, 0.6 MB/s is drawn and 0.4 MB/s is not. On an idle PC, a fixed floor
// lies between 1024 and 1100 bytes per second. A 1% GPU share is drawn.
TEST(LiveChartSeries, ThresholdIsAMinuteMean) {
    struct Case {
        const char* what;
        ChartMetric metric;
        AppGroup busy;   // recorded in `busy_samples` of the 60 samples
        int busy_samples;
        double pc_disk;  // whole-PC disk rate in every sample
        bool drawn;
    };
    const Case cases[] = {
        {"0.6% all minute", ChartMetric::Processor, line("a", 0.006f), 60, 0, true},
        {"25% in one sample", ChartMetric::Processor, line("a", 0.25f), 1, 0, false},
        {"disk 0.6 MB/s of 100", ChartMetric::Disk, line("a", 0, 0.6 * 1'048'576), 60, 100 * 1'048'576.0, true},
        {"disk 0.4 MB/s of 100", ChartMetric::Disk, line("a", 0, 0.4 * 1'048'576), 60, 100 * 1'048'576.0, false},
        {"disk 1 KB/s idle PC", ChartMetric::Disk, line("a", 0, 1024), 60, 0, false},
        {"disk 1.1 KB/s idle PC", ChartMetric::Disk, line("a", 0, 1100), 60, 0, true},
        {"GPU 1%", ChartMetric::Gpu, line("a", 0, 0, 0.01f), 60, 0, true},
    };
    for (const Case& c : cases) {
        LiveCharts charts;
        Snapshot busy = live_sample(0.5f, {c.busy});
        busy.io_per_sec = c.pc_disk;
        // The idle snapshot still lists "a" at zero, so it stays tracked for the rest of the
        // minute and its mean covers all 60 samples.
        Snapshot idle = live_sample(0.5f, {line("a", 0)});
        idle.io_per_sec = c.pc_disk;
        double t = record(charts, busy, c.busy_samples, 0);
        record(charts, idle, 60 - c.busy_samples, t);
        const std::vector<ChartSeries> series = live_chart_series(charts, c.metric);
        EXPECT_EQ(series.size(), c.drawn ? 2u : 1u) << c.what;
        EXPECT_EQ(charts.series_slots.contains("a"), c.drawn) << c.what;
    }
}

// After ten samples, a, b and c hold slots 1, 2 and 3. Then a leaves and d arrives as the busiest.
// b and c keep their slots and colours, d takes slot 1 that a freed, and the series come out in
// slot order with d first.
TEST(LiveChartSeries, DrawnAppsKeepTheirColours) {
    LiveCharts charts;
    double t = record(charts, live_sample(0.9f, {line("a", 0.3f), line("b", 0.2f), line("c", 0.1f)}), 10, 0);
    live_chart_series(charts, ChartMetric::Processor);
    EXPECT_EQ(charts.series_colours.at("b"), 2u);
    // a leaves, d comes: b stays in slot 2 (colour 2) and d takes the free slot 1.
    record(charts, live_sample(0.9f, {line("b", 0.2f), line("c", 0.1f), line("d", 0.5f)}), 60, t);
    const std::vector<ChartSeries> series = live_chart_series(charts, ChartMetric::Processor);
    EXPECT_EQ(charts.series_colours, (std::unordered_map<std::string, uint32_t>{{"d", 1}, {"b", 2}, {"c", 3}}));
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series[0].name, "App d");
    EXPECT_EQ(series[1].name, "App b");
}

// The app reports 30% while the whole PC reports 10%. The remainder would be -0.2, but it is
// expected to be clamped to 0 in every sample.
TEST(LiveChartSeries, EverythingElseNeverNegative) {
    LiveCharts charts;
    record(charts, live_sample(0.1f, {line("a", 0.3f)}), 60, 0);
    const std::vector<ChartSeries> series = live_chart_series(charts, ChartMetric::Processor);
    ASSERT_EQ(series.size(), 2u);
    for (const float v : series[1].values) EXPECT_EQ(v, 0.0f);
}

// Slots "x" and "y" name apps that were never recorded. With no candidate, the slots are emptied
// and the only series is the remainder, which equals the CPU ring itself.
TEST(LiveChartSeries, NoCandidateEmptiesTheSlots) {
    LiveCharts charts;
    charts.series_slots.assign({"x", "y"});
    record(charts, live_sample(0.2f), 3, 0);
    const std::vector<ChartSeries> series = live_chart_series(charts, ChartMetric::Processor);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].values, charts.cpu);
    EXPECT_TRUE(charts.series_slots.filled().empty());
}

// Network series are the fixed "Down" (colour 1) and "Up" lines, and the Memory metric gives no
// time series at all. Neither touches the colours assigned for Processor. live_series_values for
// Network sums both directions: 800 + 100 = 900 per sample.
TEST(LiveChartSeries, NetworkAndMemoryLeaveTheColours) {
    LiveCharts charts;
    Snapshot s = live_sample(0.2f, {line("a", 0.3f)});
    s.net_valid = true;
    s.net_recv_per_sec = 800;
    s.net_sent_per_sec = 100;
    record(charts, s, 5, 0);
    live_chart_series(charts, ChartMetric::Processor);
    const auto colours = charts.series_colours;
    const std::vector<ChartSeries> net = live_chart_series(charts, ChartMetric::Network);
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].name, "Down");
    EXPECT_EQ(net[0].colour, 1u);
    EXPECT_EQ(net[1].name, "Up");
    EXPECT_EQ(net[1].values, charts.net_up);
    EXPECT_TRUE(live_chart_series(charts, ChartMetric::Memory).empty());
    EXPECT_EQ(charts.series_colours, colours);
    EXPECT_EQ(live_series_values(charts, ChartMetric::Network), std::vector<float>(5, 900));
}

// The charts name a line as a sentence does: an app by its own name, a background or Windows
// line with a second name by that one; a renamed line is renamed in the charts too.
TEST(LiveCharts, NameLinesAsTheTooltipDoes) {
    // Each case gives an app kind and subtitle, and the name expected from the tracked entry, the
    // series and the memory entries alike.
    struct Case {
        AppKind kind;
        std::optional<std::string> subtitle;
        const char* named;
    };
    const Case cases[] = {
        {AppKind::Apps, "chat.exe", "App a"},
        {AppKind::Background, "sync.exe", "sync.exe"},
        {AppKind::Windows, "svchost.exe", "svchost.exe"},
        {AppKind::Background, "", "App a"},
        {AppKind::Background, std::nullopt, "App a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        AppGroup busy = line("a", 0.4f, 0, std::nullopt, 500);
        busy.kind = c.kind;
        busy.subtitle = c.subtitle;
        LiveCharts charts;
        record(charts, live_sample(0.5f, {busy}), 4, 0);
        ASSERT_TRUE(charts.apps.contains("a"));
        EXPECT_EQ(charts.apps.at("a").name, c.named);
        const std::vector<ChartSeries> series = live_chart_series(charts, ChartMetric::Processor);
        ASSERT_EQ(series.size(), 2u);
        EXPECT_EQ(series.front().name, c.named);
        EXPECT_EQ(memory_chart_entries(charts, {busy}).front().name, c.named);
    }
    // Renamed while tracked: an app that gains a second name keeps its own.
    LiveCharts charts;
    AppGroup app = line("a", 0.2f);
    app.kind = AppKind::Apps;
    record(charts, live_sample(0.3f, {app}), 1, 0);
    app.name = "Chat";
    app.subtitle = "chat.exe";
    // The second sample renames the app. The tracked entry takes the new name "Chat", not the
    // subtitle, because its kind is Apps.
    record(charts, live_sample(0.3f, {app}), 1, 1);
    EXPECT_EQ(charts.apps.at("a").name, "Chat");
}

// Needs no recorded samples. Entries are ordered by private bytes, largest first, and the
// zero-memory line is left out. Slots, and so colours, go in that order: big 1, small 2.
TEST(LiveChartSeries, MemoryEntriesInSlotOrder) {
    LiveCharts charts;
    const std::vector<AppGroup> lines = {line("small", 0, 0, std::nullopt, 100), line("big", 0, 0, std::nullopt, 900),
                                         line("none", 0, 0, std::nullopt, 0)};
    const std::vector<MemoryEntry> entries = memory_chart_entries(charts, lines);
    EXPECT_EQ(entries, (std::vector<MemoryEntry>{{"App big", 1, 900}, {"App small", 2, 100}}));
    EXPECT_EQ(charts.series_colours, (std::unordered_map<std::string, uint32_t>{{"big", 1}, {"small", 2}}));
}

// a, b and c are given colours, along with a key that was never tracked; only apps above the floor
// are returned. b averages exactly the floor and is excluded, so the comparison is strict. The
// rest are ordered by mean, highest first, and the untracked key is skipped.
TEST(LiveChartSeries, ActiveAppsByRecentMean) {
    LiveCharts charts;
    // b's last five average exactly the floor; a and c are above it.
    record(charts, live_sample(0.9f, {line("a", 0.01f), line("b", 0.0005f), line("c", 0.02f)}), 60, 0);
    charts.series_colours = {{"a", 1}, {"b", 2}, {"c", 3}, {"missing", 4}};
    charts.apps.at("b").history.back().cpu = 0.0005f;
    EXPECT_EQ(active_chart_apps(charts, LoadComponent::Cpu, 0.0005), (std::vector<std::string>{"App c", "App a"}));
    // Equal means go by name.
    charts.apps.at("c").history = charts.apps.at("a").history;
    EXPECT_EQ(active_chart_apps(charts, LoadComponent::Cpu, 0.0005), (std::vector<std::string>{"App a", "App c"}));
}

// Three samples summing to 1.2 give 1.2 / 60, not 1.2 / 3: the mean always divides by a full
// minute.
TEST(LiveChartSeries, MinuteMeanCountsMissingSamplesAsZero) {
    const std::vector<AppLoad> history = {{0.1f, 0, 0}, {0.9f, 0, 0}, {0.2f, 0, 0}};
    EXPECT_NEAR(series_minute_mean(history, LoadComponent::Cpu), 1.2 / 60, 1e-8);
}

// A Processor refresh gives "a" slot 1. A Memory refresh with the snapshot keeps "a" in slot 1
// even though "b" uses more memory, and puts "b" in slot 2. A Memory refresh without a snapshot
// leaves the colours exactly as they were.
TEST(LiveChartSeries, RefreshKeepsSlotsWithoutDrawing) {
    LiveCharts charts;
    Snapshot s = live_sample(0.5f, {line("a", 0.3f, 0, std::nullopt, 100), line("b", 0.01f, 0, std::nullopt, 900)});
    record(charts, s, 10, 0);
    refresh_live_chart_series(charts, ChartMetric::Processor, &s);
    EXPECT_EQ(charts.series_colours.at("a"), 1u);
    refresh_live_chart_series(charts, ChartMetric::Memory, &s);
    EXPECT_EQ(charts.series_colours.at("a"), 1u);  // keeps its slot
    EXPECT_EQ(charts.series_colours.at("b"), 2u);
    const auto before = charts.series_colours;
    refresh_live_chart_series(charts, ChartMetric::Memory, nullptr);
    EXPECT_EQ(charts.series_colours, before);
}
