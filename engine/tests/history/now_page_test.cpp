/*
 * Tests for the live "now" page: the five tiles and their captions, the busy indicator, the main
 * chart with its redraw rules, sentences and legend, the trailing mean, and the memory bar with
 * its labels, facts and advice. Most tests feed Snapshots into a fresh LiveCharts through
 * record_live_sample with rising time stamps. They then read what now_tiles, busy_indicator,
 * build_now_chart or build_memory_view derive from that history together with the current
 * snapshot. LiveCharts keeps state between calls, such as the size drawn last and each series'
 * colour, so the order of calls within a test matters.
 */
#include "history/now_page.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Entry 0 takes the given value and every other entry i holds i*8 cast to a byte, so two palettes
// built with different arguments differ only in entry 0, which the redraw test relies on.
ChartPalette now_palette(uint8_t dark = 0) {
    ChartPalette p{};
    p[0] = dark;
    for (size_t i = 1; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 8);
    return p;
}

// The name is built from key before key is moved into the field, so key "a" yields the display
// name "App a" that verdicts and legends quote.
AppGroup now_line(std::string key, float cpu, uint64_t memory = 0) {
    AppGroup l;
    l.name = "App " + key;
    l.key = std::move(key);
    l.cpu_share = cpu;
    l.private_bytes = memory;
    return l;
}

// cpu is a fraction where 0.5 reads 50%; memory defaults to 4 GiB used of 16 GiB, which is 25%.
Snapshot now_sample(float cpu, uint64_t used = 4ull << 30, uint64_t total = 16ull << 30) {
    Snapshot s;
    s.cpu_busy = cpu;
    s.mem_used = used;
    s.mem_total = total;
    return s;
}

// Gathers each tile's caption in tile order: processor, memory, disk, GPU, network.
std::vector<std::string> details(const NowTiles& tiles) {
    std::vector<std::string> out;
    for (const ChartCardRow& row : tiles.rows) out.push_back(row.detail);
    return out;
}

// A 916 by 182 chart on Windows with the default palette; fields not set here keep NowChartInput's
// defaults.
NowChartInput chart_input(ChartMetric metric, float width = 916, float height = 182) {
    NowChartInput input;
    input.metric = metric;
    input.width = width;
    input.height = height;
    input.palette = now_palette();
    input.system = OwnSystem::Windows;
    return input;
}

}  // namespace

// With nothing recorded every caption is "Measuring." and the processor reads 0% though the
// snapshot says 70%. Each picture exists but holds no draw steps. The busy indicator has no text,
// yet with memory at 96 of 100 its level is already 3.
TEST(NowTiles, BeforeTheFirstSample) {
    LiveCharts charts;
    const Snapshot s = now_sample(0.7f, 96, 100);
    const NowTiles tiles = now_tiles(charts, s, ChartMetric::Processor, 1, now_palette(), false);
    EXPECT_EQ(details(tiles), std::vector<std::string>(5, "Measuring."));
    EXPECT_EQ(tiles.rows[0].title, "Processor");
    EXPECT_EQ(tiles.rows[0].value, "0%");
    EXPECT_EQ(tiles.rows[4].title, "Network");
    EXPECT_EQ(busy_indicator(charts, s), (BusyIndicator{"", 3}));
    for (const auto& picture : tiles.pictures) {
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->steps.empty());
    }
}

TEST(NowTiles, FiguresAndCaptions) {
    struct Case {
        const char* what;
        std::vector<Snapshot> samples;
        int tile;
        std::string value;
        std::string caption;
    };
    // Builds a snapshot whose total disk rate and write rate are in bytes per second; the read
    // part is the rest.
    auto disk = [](double rate, double writing) {
        Snapshot s = now_sample(0);
        s.io_per_sec = rate;
        s.write_per_sec = writing;
        return s;
    };
    auto net = [](bool valid, double down, double up) {
        Snapshot s = now_sample(0);
        s.net_valid = valid;
        s.net_recv_per_sec = down;
        s.net_sent_per_sec = up;
        return s;
    };
    auto gpu = [](bool valid, float load, uint64_t refused) {
        Snapshot s = now_sample(0);
        s.gpu_valid = valid;
        s.gpu_load = load;
        s.gpu_refused = refused;
        return s;
    };
    // The value shows the latest sample while the caption follows recent load: 0.6, 0.1, 0.2
    // average 0.3, yet the value reads 20% with "A quarter in use". Memory is in units of
    // 1,048,576 bytes: 900,000,000 reads 858 and 1,000,000,000 reads 954. The network value is
    // down plus up in KB of 1,024 bytes: 800 reads 1 KB/s, 1,000 + 9,000 = 10,000 reads 10, and
    // 400 reads 0 with "Quiet".
    const Case cases[] = {
        {"recent load 0.3", {now_sample(0.6f), now_sample(0.1f), now_sample(0.2f)}, 0, "20%", "A quarter in use"},
        {"one sample at half", {now_sample(0.5f)}, 0, "50%", "About half in use"},
        {"idle", {now_sample(0.05f)}, 0, "5%", "Nearly idle"},
        {"full", {now_sample(1.0f)}, 0, "100%", "Fully in use"},
        {"memory under 1 GiB", {now_sample(0, 900'000'000, 1'000'000'000)}, 1, "90%", "858 of 954 MB"},
        {"memory in GB", {now_sample(0, 4ull << 30, 16ull << 30)}, 1, "25%", "4.0 of 16.0 GB"},
        {"disk writing", {disk(10 * 1'048'576.0, 9 * 1'048'576.0)}, 2, "10.0 MB/s", "Mostly writing"},
        {"disk reading", {disk(200 * 1'048'576.0, 0)}, 2, "200 MB/s", "Mostly reading"},
        {"disk both", {disk(1'048'576.0, 524'288)}, 2, "1.0 MB/s", "Reading and writing"},
        {"disk quiet", {disk(0.04 * 1'048'576, 0)}, 2, "0 MB/s", "Quiet"},
        {"no GPU", {gpu(false, 0, 0)}, 3, "Unknown", "Not reported on this PC"},
        {"GPU", {gpu(true, 0.42f, 0)}, 3, "42%", "Every program"},
        {"GPU partly hidden", {gpu(true, 0.42f, 3)}, 3, "42%", "Your programs"},
        {"network quiet", {net(true, 300, 100)}, 4, "0 KB/s", "Quiet"},
        {"network down", {net(true, 800, 0)}, 4, "1 KB/s", "Mostly down"},
        {"network up", {net(true, 1000, 9000)}, 4, "10 KB/s", "Mostly up"},
        {"network both", {net(true, 5000, 5000)}, 4, "10 KB/s", "Down and up"},
        {"network not counted", {net(false, 0, 0)}, 4, "Unknown", "Not counted yet"},
    };
    // Each case starts from an empty history, stamps its samples 0, 1, 2 seconds, and passes its
    // last sample as the current one.
    for (const Case& c : cases) {
        LiveCharts charts;
        double t = 0;
        for (const Snapshot& s : c.samples) record_live_sample(charts, s, t++);
        const NowTiles tiles = now_tiles(charts, c.samples.back(), ChartMetric::Processor, 1, now_palette(), false);
        EXPECT_EQ(tiles.rows[static_cast<size_t>(c.tile)].value, c.value) << c.what;
        EXPECT_EQ(tiles.rows[static_cast<size_t>(c.tile)].detail, c.caption) << c.what;
    }
}

// Disk is tile 2. Its first draw step, the line, uses colour 9 at full alpha while the other four
// use colour 10 at alpha 204; the second step is colour 6 on every tile.
TEST(NowTiles, TheChosenTileIsHighlighted) {
    LiveCharts charts;
    record_live_sample(charts, now_sample(0.3f), 0);
    record_live_sample(charts, now_sample(0.3f), 1);
    const NowTiles tiles = now_tiles(charts, now_sample(0.3f), ChartMetric::Disk, 1, now_palette(), false);
    for (size_t m = 0; m < 5; ++m) {
        const DrawStep& now_line = tiles.pictures[m]->steps.front();
        const PaintColour expected = palette_colour(now_palette(), m == 2 ? 9 : 10);
        EXPECT_EQ(now_line.paint.top.red, expected.red) << m;
        EXPECT_EQ(now_line.paint.top.alpha, m == 2 ? 255 : 204) << m;
        EXPECT_EQ(tiles.pictures[m]->steps[1].paint.top, palette_colour(now_palette(), 6));
    }
}

// The level weighs recent processor load and memory in use. A mean of 0.3 at 50% memory is Calm
// and 0.5 is Busy, while 85% memory lifts 0.1 load to Busy and 96% to Very busy. In the last case
// all five samples average 0.54, yet three trailing samples at 0.9 give Very busy, so the level is
// not the mean of all five.
TEST(NowBusy, Levels) {
    struct Case {
        std::vector<float> cpu;
        uint64_t used;
        BusyIndicator busy;
    };
    const Case cases[] = {
        {{0.6f, 0.1f, 0.2f}, 50, {"Calm", 1}},   {{0.5f}, 50, {"Busy", 2}},     {{0.1f}, 85, {"Busy", 2}},
        {{0.1f}, 96, {"Very busy", 3}},          {{0.9f, 0.9f, 0.8f}, 10, {"Very busy", 3}},
        {{0.0f, 0.0f, 0.9f, 0.9f, 0.9f}, 10, {"Very busy", 3}},
    };
    for (const Case& c : cases) {
        LiveCharts charts;
        double t = 0;
        for (const float cpu : c.cpu) record_live_sample(charts, now_sample(cpu, c.used, 100), t++);
        EXPECT_EQ(busy_indicator(charts, now_sample(0, c.used, 100)), c.busy) << c.cpu.size() << " " << c.used;
    }
}

// A build returns a chart only when something it depends on changed: sample count, a width change
// of half a pixel or more, scale, palette or metric. Repeated identical calls return nothing.
TEST(NowChart, DrawsOncePerSampleSizeMetricAndScheme) {
    LiveCharts charts;
    const Snapshot s = now_sample(0.3f);
    record_live_sample(charts, s, 0);
    NowChartInput input = chart_input(ChartMetric::Processor);
    ASSERT_TRUE(build_now_chart(charts, s, input));
    EXPECT_FALSE(build_now_chart(charts, s, input));  // same sample and size
    input.width = 916.4f;
    EXPECT_FALSE(build_now_chart(charts, s, input));  // under half a pixel
    input.width = 917.2f;
    EXPECT_TRUE(build_now_chart(charts, s, input));
    input.scale = 1.5f;
    EXPECT_TRUE(build_now_chart(charts, s, input));
    input.palette[0] = 1;
    EXPECT_TRUE(build_now_chart(charts, s, input));
    input.metric = ChartMetric::Disk;
    EXPECT_TRUE(build_now_chart(charts, s, input));
    EXPECT_FALSE(build_now_chart(charts, s, input));
    record_live_sample(charts, s, 1);
    EXPECT_TRUE(build_now_chart(charts, s, input));
    // The drawn size is in device pixels: 917.2 × 1.5 = 1375.8 rounds to 1376, and 182 × 1.5 =
    // 273.
    EXPECT_EQ(charts.drawn_width, 1376);
    EXPECT_EQ(charts.drawn_height, 273);
}

// With no sample the chart is still drawn, with "Measuring." as both notice and verdict. The three
// time labels span the plot, which starts after the axis labels and ends 4 px short of the width.
// "30 s" sits at 30/59 of that plot width.
TEST(NowChart, BeforeAnySample) {
    LiveCharts charts;
    const auto chart = build_now_chart(charts, now_sample(0), chart_input(ChartMetric::Processor));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->notice, "Measuring.");
    EXPECT_EQ(chart->verdict, "Measuring.");
    EXPECT_TRUE(chart->drawing);
    ASSERT_EQ(chart->time_labels.size(), 3u);
    EXPECT_EQ(chart->time_labels[0], (TimeLabel{"1 minute ago", 0, chart->axis_label_width}));
    const double width = 916 - chart->axis_label_width - 4;
    EXPECT_EQ(chart->time_labels[1].text, "30 s");
    EXPECT_DOUBLE_EQ(chart->time_labels[1].x, chart->axis_label_width + width * 30 / 59);
    EXPECT_EQ(chart->time_labels[2], (TimeLabel{"now", 2, chart->axis_label_width + width}));
}

TEST(NowChart, Sentences) {
    struct Case {
        const char* what;
        ChartMetric metric;
        Snapshot snapshot;
        bool elevated;
        std::string verdict;
        std::string note;
        std::string notice;
        size_t legend;
    };
    auto net = [](bool valid, double down, double up) {
        Snapshot s = now_sample(0.2f);
        s.net_valid = valid;
        s.net_recv_per_sec = down;
        s.net_sent_per_sec = up;
        return s;
    };
    // gpu_refused is set on the shared base; the gpu copy then becomes valid at 30% load.
    Snapshot no_gpu = now_sample(0.2f);
    no_gpu.gpu_refused = 2;
    Snapshot gpu = no_gpu;
    gpu.gpu_valid = true;
    gpu.gpu_load = 0.3f;
    Snapshot busy = now_sample(0.5f);
    // Two apps at 20% and 10%, so the processor legend has three rows: both apps and "Everything
    // else".
    busy.apps = {now_line("a", 0.2f), now_line("b", 0.1f)};
    const std::string admin = "Without administrator rights, Windows hides its own programs' use.";
    // The administrator note appears only when not elevated and only on some metrics: GPU without
    // elevation carries it, while processor and disk cases leave it empty. Network always points
    // to the per-app traffic view. The legend counts are one row for GPU and disk, two for the
    // network and three for two apps.
    const Case cases[] = {
        {"GPU not reported", ChartMetric::Gpu, no_gpu, false, "Windows does not report the GPU on this PC.", admin,
         "No GPU figures to draw.", 0},
        {"GPU not reported, administrator", ChartMetric::Gpu, no_gpu, true,
         "Windows does not report the GPU on this PC.", "", "No GPU figures to draw.", 0},
        {"GPU", ChartMetric::Gpu, gpu, false,
         "Nothing stands out. No app uses more than half a percent of the GPU.", admin, "", 1},
        {"network quiet", ChartMetric::Network, net(true, 200, 100), false, "The network is quiet.",
         "Each app's traffic: Disk and network.", "", 2},
        {"network busy", ChartMetric::Network, net(true, 1'048'576, 20 * 1024), false,
         "The PC is receiving 1.0 MB/s and sending 20 KB/s.", "Each app's traffic: Disk and network.", "", 2},
        {"network not counted", ChartMetric::Network, net(false, 0, 0), false,
         "Windows did not give the network counts yet.", "Each app's traffic: Disk and network.", "", 2},
        {"processor apps", ChartMetric::Processor, busy, false, "App a is using the most, then App b.", "", "", 3},
        {"disk nothing", ChartMetric::Disk, now_sample(0.2f), false, "Nothing stands out. No app reads or writes much.", "",
         "", 1},
    };
    for (const Case& c : cases) {
        LiveCharts charts;
        // Ten identical samples give every case a full short history, so the verdicts do not
        // depend on warm-up.
        for (int t = 0; t < 10; ++t) record_live_sample(charts, c.snapshot, t);
        NowChartInput input = chart_input(c.metric);
        input.elevated = c.elevated;
        const auto chart = build_now_chart(charts, c.snapshot, input);
        ASSERT_TRUE(chart) << c.what;
        EXPECT_EQ(chart->verdict, c.verdict) << c.what;
        EXPECT_EQ(chart->verdict_note, c.note) << c.what;
        EXPECT_EQ(chart->notice, c.notice) << c.what;
        EXPECT_EQ(chart->legend.size(), c.legend) << c.what;
    }

    // Linux's own figures are missing as the system's, not Windows'.
    const std::pair<ChartMetric, Snapshot> linux_cases[] = {{ChartMetric::Gpu, no_gpu}, {ChartMetric::Network, net(false, 0, 0)}};
    const std::string linux_verdicts[] = {"The system does not report the GPU on this PC.",
                                          "The system did not give the network counts yet."};
    for (size_t i = 0; i < std::size(linux_cases); ++i) {
        LiveCharts charts;
        for (int t = 0; t < 10; ++t) record_live_sample(charts, linux_cases[i].second, t);
        NowChartInput input = chart_input(linux_cases[i].first);
        input.system = OwnSystem::Linux;
        const auto chart = build_now_chart(charts, linux_cases[i].second, input);
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->verdict, linux_verdicts[i]);
    }
}

// Every case has no apps, so the first legend row is "Everything else" in category 5 and carries
// the whole figure. Below 1% one decimal is kept: 0.4% stays, while 0.04% reads 0%.
TEST(NowChart, LegendFigures) {
    struct Case {
        ChartMetric metric;
        Snapshot snapshot;
        std::string first;  // the first legend row: the last series
    };
    auto cpu = [](float share) { return now_sample(share); };
    Snapshot disk = now_sample(0);
    disk.io_per_sec = 2.5 * 1'048'576;
    const Case cases[] = {
        {ChartMetric::Processor, cpu(0.004f), "0.4%"},
        {ChartMetric::Processor, cpu(0.0004f), "0%"},
        {ChartMetric::Processor, cpu(0.25f), "25%"},
        {ChartMetric::Disk, disk, "2.5 MB/s"},
    };
    for (const Case& c : cases) {
        LiveCharts charts;
        record_live_sample(charts, c.snapshot, 0);
        const auto chart = build_now_chart(charts, c.snapshot, chart_input(c.metric));
        ASSERT_TRUE(chart);
        ASSERT_FALSE(chart->legend.empty());
        EXPECT_EQ(chart->legend[0].name, "Everything else");
        EXPECT_EQ(chart->legend[0].detail, c.first);
        EXPECT_EQ(chart->legend[0].category, 5);
    }
}

// Each output is the mean of up to three inputs ending at that position: for 3, 6, 9, 12 it is 3,
// 4.5, 6, then 9 from 6, 9, 12. A NaN input stays NaN and later windows skip it, so 2 and 4 give
// 3.
TEST(NowChart, TrailingMean) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(trailing_mean({1, 3}), (std::vector<float>{1, 2}));
    EXPECT_EQ(trailing_mean({3, 6, 9, 12}), (std::vector<float>{3, 4.5f, 6, 9}));
    const std::vector<float> gap = trailing_mean({2, none, 4, 6});
    EXPECT_EQ(gap[0], 2);
    EXPECT_TRUE(std::isnan(gap[1]));
    EXPECT_EQ(gap[2], 3);
    EXPECT_EQ(gap[3], 5);
}

// Building the memory view between two processor builds on the same sample forces the second build
// to return a chart. App "a" keeps colour 1 and stays first after "Everything else" in the legend.
TEST(NowChart, MemoryThenBackWithinOneSampleRedraws) {
    LiveCharts charts;
    Snapshot s = now_sample(0.4f);
    s.apps = {now_line("a", 0.3f, 100), now_line("b", 0.01f, 5000)};
    record_live_sample(charts, s, 0);
    ASSERT_TRUE(build_now_chart(charts, s, chart_input(ChartMetric::Processor)));
    build_memory_view(charts, s, 600, now_palette(), std::nullopt);
    const auto again = build_now_chart(charts, s, chart_input(ChartMetric::Processor));
    ASSERT_TRUE(again);
    EXPECT_EQ(charts.series_colours.at("a"), 1u);
    EXPECT_EQ(again->legend[1].name, "App a");
}

// The five parts total 16.001 GB over 600 px. The 0.001 GB part gets a 3 px minimum and each of
// the four gaps takes 2 px, leaving 589 = 600 − 3 − 8 for the rest in proportion, with the last
// bar ending exactly at 600.
TEST(MemoryView, BarPlaces) {
    const double gb = 1e9;
    const std::vector<BarPlace> places = memory_bar_places({8 * gb, 1 * gb, 0.001 * gb, 5 * gb, 2 * gb}, 600);
    ASSERT_EQ(places.size(), 5u);
    EXPECT_FLOAT_EQ(places[2].width, 3);
    EXPECT_FLOAT_EQ(places[4].x + places[4].width, 600);
    // The others share 589 in proportion: 8/16 of it for the first.
    EXPECT_FLOAT_EQ(places[0].x, 0);
    EXPECT_FLOAT_EQ(places[0].width, std::round(589.0f * 8 / 15.999f));
    for (size_t i = 1; i < places.size(); ++i) EXPECT_GE(places[i].x, places[i - 1].x + places[i - 1].width + 1);

    // A part of 0 takes no room and no gap.
    EXPECT_EQ(memory_bar_places({1, 0, 1}, 102), (std::vector<BarPlace>{{0, 50}, {0, 0}, {52, 50}}));
    EXPECT_EQ(memory_bar_places({1, 1}, 0), (std::vector<BarPlace>{{0, 0}, {0, 0}}));
    EXPECT_EQ(memory_bar_places({0, 0}, 100), (std::vector<BarPlace>{{0, 0}, {0, 0}}));
}

TEST(MemoryView, SizesAndLabelColours) {
    // 0.995 GiB is 1,068,373,114.88 bytes: one byte below it still reads in MB, and from there the
    // size reads "1.0 GB". Bright colours such as the orange and the off-white want dark label
    // text, while the dark blue does not.
    EXPECT_EQ(memory_size_text(1'068'373'114), "1019 MB");
    EXPECT_EQ(memory_size_text(1'068'373'115), "1.0 GB");
    EXPECT_EQ(memory_size_text(0), "0 MB");
    EXPECT_TRUE(wants_dark_label({0xED, 0xA1, 0x00, 255}));
    EXPECT_TRUE(wants_dark_label({0xF4, 0xF2, 0xEC, 255}));
    EXPECT_FALSE(wants_dark_label({0x1A, 0x3A, 0x8C, 255}));
}

// Segments run from the largest app to the smallest, then "Everything else" and the free part: big
// 3 GB (kind 1), small 1 GB, the remaining 12 − 4 = 8 GB (kind 5) and 4 GB free (kind 6). The app
// with 0 bytes gets no segment. The free part ends exactly at the bar width and has no legend row.
// Commit figures add a "Committed" fact after "In use".
TEST(MemoryView, SegmentsLegendFactsAndAdvice) {
    LiveCharts charts;
    Snapshot s = now_sample(0.1f, 12ull << 30, 16ull << 30);
    s.apps = {now_line("small", 0, 1ull << 30), now_line("big", 0, 3ull << 30), now_line("idle", 0, 0)};
    ChartPalette palette = now_palette();
    const MemoryView view = build_memory_view(charts, s, 600, palette, CommitFigures{14ull << 30, 20ull << 30, 0, 0, 0, 0});
    EXPECT_EQ(charts.drawn_scheme, 2);
    ASSERT_EQ(view.segments.size(), 4u);
    EXPECT_EQ(view.segments[0].kind, 1);
    EXPECT_EQ(view.segments[0].label, "3.0 GB");
    EXPECT_EQ(view.segments[2].kind, 5);
    EXPECT_EQ(view.segments[2].label, "8.0 GB");
    EXPECT_EQ(view.segments[3].kind, 6);
    EXPECT_EQ(view.segments[3].label, "4.0 GB free");
    EXPECT_FALSE(view.segments[3].dark_text);
    EXPECT_DOUBLE_EQ(view.segments[3].x + view.segments[3].width, 600);
    ASSERT_EQ(view.legend.size(), 3u);  // no entry for the free part
    EXPECT_EQ(view.legend[2].name, "Everything else");
    EXPECT_EQ(view.verdict, "App big holds the most memory, then App small.");
    EXPECT_EQ(view.facts, (std::vector<MemoryFact>{{"In use", "12.0 GB", "of 16.0 GB"}, {"Committed", "14.0 GB", "of 20.0 GB"}}));
    EXPECT_EQ(view.advice, "Enough free for now.");

    // A segment too narrow for its text has no label.
    const MemoryView narrow = build_memory_view(charts, s, 60, palette, std::nullopt);
    for (const MemorySegment& segment : narrow.segments) EXPECT_EQ(segment.label, "");
}

// On Windows, 88% in use is "Enough", 90% and above is "Nearly full", and nothing known (0 of 0)
// counts as plenty free. Commit at 92 of 100 gives the commit advice even with little memory in
// use. A non-zero last commit figure adds a third fact. On Linux the commit ratio never drives the
// advice, even above 100%.
TEST(MemoryView, Advice) {
    struct Case {
        uint64_t used, total;
        std::optional<CommitFigures> promises;
        std::string advice;
        size_t facts;
        OwnSystem system = OwnSystem::Windows;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, "Plenty free. Nothing needs to close.", 1},
        {88, 100, std::nullopt, "Enough free for now.", 1},
        {90, 100, std::nullopt, "Nearly full. Closing an app you do not need frees memory.", 1},
        {95, 100, std::nullopt, "Nearly full. Closing an app you do not need frees memory.", 1},
        {10, 100, CommitFigures{92, 100, 0, 0, 0, 0}, "Close to what Windows can promise. Closing an app helps.", 2},
        {10, 100, CommitFigures{89, 100, 0, 0, 0, 5000}, "Plenty free. Nothing needs to close.", 3},
        // Linux promises past its limit as a rule: the memory free gives the advice.
        {10, 100, CommitFigures{150, 100, 0, 0, 0, 0}, "Plenty free. Nothing needs to close.", 2, OwnSystem::Linux},
        {90, 100, CommitFigures{92, 100, 0, 0, 0, 0}, "Nearly full. Closing an app you do not need frees memory.", 2,
         OwnSystem::Linux},
    };
    for (const Case& c : cases) {
        LiveCharts charts;
        const MemoryView view = build_memory_view(charts, now_sample(0, c.used, c.total), 600, now_palette(), c.promises,
                                                  estimated_legend_text_width, c.system);
        EXPECT_EQ(view.advice, c.advice) << c.used;
        EXPECT_EQ(view.facts.size(), c.facts) << c.used;
    }
}

// App a's 150 bytes exceed the 100 in use, so "Everything else" is 0 and gets no segment but keeps
// its legend row. App b's 0 bytes get no segment.
TEST(MemoryView, AppsAboveTheMemoryInUse) {
    LiveCharts charts;
    Snapshot s = now_sample(0.1f, 100, 200);
    s.apps = {now_line("a", 0, 150), now_line("b", 0, 0)};
    const MemoryView view = build_memory_view(charts, s, 600, now_palette(), std::nullopt);
    ASSERT_EQ(view.segments.size(), 2u);  // a and free; "Everything else" has 0
    EXPECT_EQ(view.segments[1].kind, 6);
    EXPECT_EQ(view.legend.back().name, "Everything else");
}
