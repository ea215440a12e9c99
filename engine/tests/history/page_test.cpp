/*
 * Tests for the history page built from recorded points: header text, tiles and sparklines, app
 * ranking and the choice of chart series, bucketed series, time and event labels, summary
 * sentences, the moment under the cursor, and per-app rows. History is assembled with
 * add_history_point, which attaches started, ended and per-app figure lists to a point; app
 * numbers index loaded.apps. build_history_page reads a shared LoadedHistory, a span and options,
 * and updates a HistoryPageKept that carries chosen slots, selection state and the summary from
 * one build to the next. Several tests therefore reuse one kept to check what persists. Times are
 * seconds, formatted through a UTC test clock.
 */
#include "history/page.h"

#include <cmath>

#include <gtest/gtest.h>

#include "fixed_zone.h"
#include "history_points.h"

namespace {

using Names = std::vector<std::string>;

// A point covers seconds from time, here with 4 of 16 GiB of memory in use and cpu as a fraction.
HistoryPoint point(uint64_t time, uint32_t seconds, float cpu = 0.1f) {
    HistoryPoint p;
    p.time = time;
    p.seconds = seconds;
    p.cpu = cpu;
    p.memory_used = uint64_t{4} << 30;
    p.memory_total = uint64_t{16} << 30;
    return p;
}

// Figures for the app at index app: cpu fraction, memory in bytes and disk in bytes per second,
// with both optional figures empty.
AppPoint figures(uint32_t app, float cpu, uint64_t memory = 0, double disk = 0) {
    return AppPoint{app, cpu, memory, disk, std::nullopt, std::nullopt};
}

// Index i gets key "key"+i and name "App " plus the i-th capital letter, so index 0 is App A and 2
// is App C.
LoadedHistory with_apps(size_t count) {
    LoadedHistory loaded;
    for (size_t i = 0; i < count; ++i)
        loaded.apps.push_back({"key" + std::to_string(i), "App " + std::string(1, static_cast<char>('A' + i)), {}});
    return loaded;
}

const LocalClock test_clock = utc_clock({2026, 3, 10});

// The chart is 600 by 200; metric, cursor and selection keep their defaults unless a test sets
// them.
HistoryPageInput input_for(std::shared_ptr<const LoadedHistory> loaded, uint64_t from, uint64_t to) {
    HistoryPageInput input;
    input.loaded = std::move(loaded);
    input.from = from;
    input.to = to;
    input.chart_width = 600;
    input.chart_height = 200;
    input.clock = test_clock;
    return input;
}

Names names_of(const std::vector<ChosenSeries>& chosen) {
    Names names;
    for (const ChosenSeries& c : chosen) names.push_back(c.name);
    return names;
}

}  // namespace

// The write figure reads "under 0.1 MB" up to 104,856 bytes and "0.1 MB" at 104,857. A recorded
// size and earliest time add "from HH:MM … , N MB". When the last write failed, the recording-cost
// sentence is replaced by the failure note plus the system's reason, which gains a full stop when
// it lacks one. Prune notes follow the first sentence in order.
TEST(HistoryPage, HeaderText) {
    struct Case {
        HistoryStats stats;
        std::optional<uint64_t> earliest;
        const char* text;
    };
    const Case cases[] = {
        {{}, std::nullopt,
         "History is kept on this PC. Since Varnoke started, recording took under 0.1 s of processor time and wrote "
         "under 0.1 MB."},
        {{0.25, 104'857, 0, false, "", {}}, std::nullopt,
         "History is kept on this PC. Since Varnoke started, recording took 0.2 s of processor time and wrote 0.1 MB."},
        {{0.1, 104'856, 0, false, "", {}}, std::nullopt,
         "History is kept on this PC. Since Varnoke started, recording took 0.1 s of processor time and wrote under "
         "0.1 MB."},
        {{5, 1'000'000, 3 << 20, true, "", {}}, utc(2026, 3, 10, 9, 5),
         "History from 09:05 is kept on this PC, 3.0 MB. Varnoke could not write to its history folder last time it "
         "tried."},
        // Why, in the system's words, with its full stop.
        {{5, 1'000'000, 3 << 20, true, "There is not enough space on the disk.", {}}, std::nullopt,
         "History is kept on this PC. Varnoke could not write to its history folder last time it tried. There is not "
         "enough space on the disk."},
        {{5, 1'000'000, 3 << 20, true, "No space left on device", {}}, std::nullopt,
         "History is kept on this PC. Varnoke could not write to its history folder last time it tried. No space left "
         "on device."},
        // Files the prune left out, each said.
        {{0, 0, 1 << 20, false, "", {"Left out one.", "Left out two."}}, utc(2026, 3, 10, 9, 5),
         "History from 09:05 is kept on this PC, 1.0 MB. Left out one. Left out two. Since Varnoke started, recording "
         "took under 0.1 s of processor time and wrote under 0.1 MB."},
    };
    for (const Case& c : cases) EXPECT_EQ(history_header_text(c.stats, c.earliest, test_clock), c.text);
}

// Tiles average over the overlap with 1,000 to 2,000, weighted by seconds: 30 s at 10% and 90 s at
// 50% give (3 + 45) / 120 = 40%, with the peak at 50%. Disk is in MB of 1,048,576 bytes, so 40,000
// B/s reads 0. A point ending before the span reads "None". Tiles carry no chart.
TEST(HistoryPage, Tiles) {
    struct Case {
        const char* what;
        std::vector<HistoryPoint> points;
        size_t tile;
        const char* value;
        const char* detail;
    };
    const auto disk = [](double rate) {
        HistoryPoint p = point(1'000, 60);
        p.disk = rate;
        return p;
    };
    const Case cases[] = {
        {"processor 0.4%", {point(1'000, 60, 0.004f)}, 0, "0.4%", "Average, peak 0.4%"},
        {"processor 0.04%", {point(1'000, 60, 0.0004f)}, 0, "0%", "Average, peak 0%"},
        {"processor 5%", {point(1'000, 60, 0.05f)}, 0, "5%", "Average, peak 5%"},
        {"weighted by seconds", {point(1'000, 30, 0.1f), point(1'030, 90, 0.5f)}, 0, "40%", "Average, peak 50%"},
        {"disk 1 MB/s", {disk(1'048'576)}, 2, "1.0 MB/s", "Average, peak 1.0 MB/s"},
        {"disk 100 MB/s", {disk(104'857'600)}, 2, "100 MB/s", "Average, peak 100 MB/s"},
        {"disk 40,000 B/s", {disk(40'000)}, 2, "0 MB/s", "Average, peak 0 MB/s"},
        {"no GPU figures", {point(1'000, 60)}, 3, "Unknown", "Not reported on this PC"},
        {"outside the span", {point(100, 60)}, 0, "None", "Nothing recorded"},
        {"no network", {point(100, 60)}, 4, "None", "Nothing recorded"},
    };
    for (const Case& c : cases) {
        LoadedHistory loaded;
        loaded.points = c.points;
        const std::vector<ChartCardRow> tiles = history_tiles(loaded, 1'000, 2'000);
        ASSERT_EQ(tiles.size(), 5u);
        EXPECT_EQ(tiles[c.tile].value, c.value) << c.what;
        EXPECT_EQ(tiles[c.tile].detail, c.detail) << c.what;
        EXPECT_TRUE(tiles[c.tile].chart.empty());
    }
    EXPECT_EQ(history_tiles(LoadedHistory{}, 0, 1)[1].title, "Memory");
}

// Slots holding no data are left out of a series. Slot 0 averages before (0.4) and early (0.2)
// over their 10 s each, giving 0.3. Processor and GPU stay as fractions, while disk is divided by
// its largest slot mean: 2 MB/s and 0 average 1 MB/s, so the long point's 0.5 MB/s becomes 0.5.
TEST(HistoryPage, TileSparklines) {
    // A span of 600 s: 60 slots of 10 s.
    LoadedHistory loaded;
    HistoryPoint early = point(1'000, 10, 0.2f);  // slot 0
    early.disk = 2'097'152;
    HistoryPoint long_one = point(1'295, 30, 0.6f);  // slots 29 to 32
    long_one.disk = 524'288;
    long_one.gpu = 0.5f;
    HistoryPoint before = point(900, 110, 0.4f);  // starts before the span: slots 0
    loaded.points = {before, early, long_one};
    const auto series = history_tile_series(loaded, 1'000, 1'600);
    EXPECT_EQ(series[0], (std::vector<float>{0.3f, 0.6f, 0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(series[2], (std::vector<float>{1, 0.5f, 0.5f, 0.5f, 0.5f}));  // of slot 0's 1 MB/s mean
    EXPECT_EQ(series[3], std::vector<float>(4, 0.5f));
    EXPECT_TRUE(series[4].empty());

    HistoryPageInput input;
    input.loaded = std::make_shared<LoadedHistory>(std::move(loaded));
    input.from = 1'000;
    input.to = 1'600;
    input.metric = ChartMetric::Gpu;
    for (size_t i = 1; i < input.palette.size(); ++i) input.palette[i] = static_cast<uint8_t>(i);
    HistoryPageKept kept;
    // With GPU as the metric, tile 3 draws in the highlight colour at full alpha and the others in
    // the plain one at alpha 204. The network tile has no data, so its picture exists with no
    // steps.
    const HistoryPage page = build_history_page(input, kept);
    ASSERT_TRUE(page.tile_pictures[3]);
    EXPECT_EQ(page.tile_pictures[3]->steps.front().paint.top, (PaintColour{25, 26, 27, 255}));  // colour 9
    EXPECT_EQ(page.tile_pictures[0]->steps.front().paint.top, (PaintColour{28, 29, 30, 204}));  // colour 10
    ASSERT_TRUE(page.tile_pictures[4]);
    EXPECT_TRUE(page.tile_pictures[4]->steps.empty());
}

TEST(HistoryPage, RankingAndChoice) {
    // Six apps are started but only four have figures, and only those four are ranked; the two at
    // 20% tie.
    LoadedHistory loaded = with_apps(6);
    HistoryPoint p = point(1'000, 60);
    p.first_in_file = true;
    add_history_point(loaded, p,
                      {.started = {0, 1, 2, 3, 4, 5},
                       .apps = {figures(0, 0.006f), figures(1, 0.004f), figures(2, 0.2f), figures(3, 0.2f)}});
    const std::vector<AppShare> ranking = rank_history_apps(loaded, 1'000, 2'000, ChartMetric::Processor);
    ASSERT_EQ(ranking.size(), 4u);
    EXPECT_EQ(ranking[0].app, 2u);  // equal averages: the lower index first
    EXPECT_EQ(ranking[1].app, 3u);

    auto shared = std::make_shared<const LoadedHistory>(std::move(loaded));
    HistoryPageKept kept;
    build_history_page(input_for(shared, 1'000, 2'000), kept);
    // Apps at 0.6% and above become series while App B at 0.4% does not; the summary names only
    // the top two.
    EXPECT_EQ(names_of(kept.chosen), (Names{"App C", "App D", "App A"}));  // 0.6% in, 0.4% out
    EXPECT_TRUE(kept.slots_changed);
    EXPECT_EQ(kept.summary, "Over the last hour App C used the most, then App D.");

    // The network metric leaves the slots as they were.
    HistoryPageInput network = input_for(shared, 1'000, 2'000);
    network.metric = ChartMetric::Network;
    const SeriesSlots before = kept.series_slots;
    build_history_page(network, kept);
    // Network has no per-app series, so chosen is empty while the kept slots stay untouched for
    // the next metric.
    EXPECT_EQ(kept.series_slots, before);
    EXPECT_TRUE(kept.chosen.empty());

    // A selected app is the only series, even when it used nothing.
    HistoryPageInput selected = input_for(shared, 1'000, 2'000);
    selected.selected_key = "key5";
    // Selecting key5 makes App F the sole series and summary subject though it has no figures; an
    // unknown key clears the selection and sets selection_dropped.
    const HistoryPage page = build_history_page(selected, kept);
    EXPECT_EQ(names_of(kept.chosen), (Names{"App F"}));
    EXPECT_TRUE(page.has_selection);
    EXPECT_EQ(kept.summary, "App F over the last hour.");

    selected.selected_key = "gone";
    EXPECT_FALSE(build_history_page(selected, kept).has_selection);
    EXPECT_TRUE(kept.selection_dropped);
}

TEST(HistoryPage, ChosenAppsStayWhileTheyScoreAQuarterMore) {
    // Slots hold key0 to key3, with key3 at 0.1. A newcomer must beat a kept app by a quarter to
    // replace it: 0.1 × 1.25 = 0.125, so 0.12 leaves key3 in and 0.13 pushes it out.
    for (const auto& [newcomer, stays] : {std::pair{0.12f, true}, std::pair{0.13f, false}}) {
        LoadedHistory loaded = with_apps(5);
        add_history_point(loaded, point(1'000, 60),
                          {.apps = {figures(0, 0.5f), figures(1, 0.4f), figures(2, 0.3f), figures(3, 0.1f),
                                    figures(4, newcomer)}});
        HistoryPageKept kept;
        kept.series_slots.assign({"key0", "key1", "key2", "key3"});
        build_history_page(input_for(std::make_shared<const LoadedHistory>(std::move(loaded)), 1'000, 2'000), kept);
        EXPECT_EQ(kept.series_slots.contains("key3"), stays) << newcomer;
    }
}

TEST(HistoryPage, MemoryKeepsTheLastListedFigure) {
    LoadedHistory loaded = with_apps(2);
    HistoryPoint first = point(1'000, 60);
    first.first_in_file = true;
    first.memory_total = 1'000 << 20;
    first.memory_used = 400 << 20;
    add_history_point(loaded, first, {.started = {0, 1}, .apps = {figures(0, 0, 500 << 20), figures(1, 0, 100 << 20)}});
    HistoryPoint quiet = point(1'060, 60);
    quiet.memory_total = 1'000 << 20;
    quiet.memory_used = 400 << 20;
    add_history_point(loaded, quiet);
    HistoryPoint ended = quiet;
    ended.time = 1'120;
    add_history_point(loaded, ended, {.ended = {1}});
    HistoryPoint new_file = quiet;
    new_file.time = 1'180;
    new_file.first_in_file = true;  // neither app is listed again: neither counts
    add_history_point(loaded, new_file);
    const std::vector<AppShare> ranking = rank_history_apps(loaded, 1'000, 1'240, ChartMetric::Memory);
    ASSERT_EQ(ranking.size(), 2u);
    EXPECT_DOUBLE_EQ(ranking[0].value, 0.5 * 3 / 4);
    EXPECT_DOUBLE_EQ(ranking[1].value, 0.1 * 2 / 4);

    const std::vector<ChosenSeries> chosen = {{1, 0, "App A"}};
    const std::vector<ChartSeries> series = history_chart_series(loaded, 1'000, 1'240, ChartMetric::Memory, chosen, 4);
    ASSERT_EQ(series.size(), 2u);
    // Four buckets, one per point: 0.5 for the three points before the new file, then 0 once app 0
    // is no longer listed.
    EXPECT_EQ(series[0].values, (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
    EXPECT_EQ(series[1].values[0], 0.0f);  // the PC's 40 % is less than the app's 50 %: no negative rest
}

TEST(HistoryPage, BucketsAndSeries) {
    // 700 px at scale 1.5 gives 175 and 600 px at 0.1, raised to 0.5, gives 50, both one bucket
    // per 6 device pixels. Tiny or negative widths still yield 2 buckets.
    EXPECT_EQ(history_bucket_count(700, 1.5f), 175u);
    EXPECT_EQ(history_bucket_count(10, 1), 2u);
    EXPECT_EQ(history_bucket_count(-5, 1), 2u);
    EXPECT_EQ(history_bucket_count(600, 0.1f), 50u);  // scale at least 0.5

    LoadedHistory loaded = with_apps(1);
    // Buckets 0 and 1 of 100 s each; more than the PC: the rest reads 0.
    add_history_point(loaded, point(1'000, 200, 0.2f), {.apps = {figures(0, 0.5f)}});
    add_history_point(loaded, point(1'300, 100, 0.4f));
    const std::vector<ChosenSeries> chosen = {{1, 0, "App A"}};
    const std::vector<ChartSeries> series = history_chart_series(loaded, 1'000, 1'400, ChartMetric::Processor, chosen, 4);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].short_name, "App A");
    EXPECT_EQ(series[0].values[0], 0.5f);
    EXPECT_EQ(series[0].values[1], 0.5f);
    EXPECT_TRUE(std::isnan(series[0].values[2]));  // a gap
    EXPECT_EQ(series[0].values[3], 0.0f);
    EXPECT_EQ(series[1].name, "Everything else");
    EXPECT_EQ(series[1].colour, 5u);
    EXPECT_EQ(series[1].values[0], 0.0f);
    EXPECT_FLOAT_EQ(series[1].values[3], 0.4f);

    // The network series are Down and Up regardless of chosen apps; with no network figures every
    // value is NaN.
    const std::vector<ChartSeries> network = history_chart_series(loaded, 1'000, 1'400, ChartMetric::Network, {}, 4);
    ASSERT_EQ(network.size(), 2u);
    EXPECT_EQ(network[0].name, "Down");
    for (const float v : network[1].values) EXPECT_TRUE(std::isnan(v));
}

TEST(HistoryPage, TimeLabels) {
    struct Case {
        HistoryRange range;
        uint64_t from, to;
        std::vector<std::string> texts;
    };
    // Each span gets five labels at quarters. The week span of 168 h steps 42 h, so Saturday 15:00
    // is followed by Monday 09:00.
    const Case cases[] = {
        {HistoryRange::Day, utc(2026, 3, 9, 0, 0), utc(2026, 3, 10, 0, 0), {"00:00", "06:00", "12:00", "18:00", "now"}},
        {HistoryRange::Week, utc(2026, 3, 7, 15, 0), utc(2026, 3, 14, 15, 0),
         {"Sat 15:00", "Mon 09:00", "Wed 03:00", "Thu 21:00", "now"}},
        {HistoryRange::KeptDays, utc(2026, 12, 3, 0, 0), utc(2026, 12, 17, 0, 0), {"3 Dec", "6 Dec", "10 Dec", "13 Dec", "now"}},
    };
    for (const Case& c : cases) {
        const std::vector<TimeLabel> labels = history_time_labels(c.from, c.to, c.range, 40, 400, test_clock);
        std::vector<std::string> texts;
        for (const TimeLabel& l : labels) texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts);
        // With the plot starting at 40 and 400 wide, the middle label is centred at 240 and the
        // last, "now", right-aligned at 440.
        EXPECT_EQ(labels[0].placement, 0);
        EXPECT_EQ(labels[2].placement, 1);
        EXPECT_EQ(labels[4].placement, 2);
        EXPECT_EQ(labels[2].x, 240);
        EXPECT_EQ(labels[4].x, 440);
    }
    LocalClock failing = test_clock;
    failing.local_time = [](uint64_t) { return std::optional<LocalTime>(); };
    // When the clock cannot give a local time, the label text is empty.
    EXPECT_EQ(history_time_labels(0, 100, HistoryRange::Hour, 0, 100, failing)[0].text, "");
}

TEST(HistoryPage, EventLabels) {
    // Converts seconds to 100 ns ticks counted from unix_epoch_file_time, the form HistoryAction
    // times use.
    const auto file_time = [](uint64_t unix_seconds) { return unix_seconds * 10'000'000 + unix_epoch_file_time; };
    LoadedHistory loaded = with_apps(2);
    HistoryPoint first = point(0, 60);
    first.first_in_file = true;
    add_history_point(loaded, first, {.started = {0}});  // the first point of a file: never labelled
    add_history_point(loaded, point(50'000, 60), {.started = {1}});
    const std::vector<ChosenSeries> chosen = {{1, 0, "App A"}, {2, 1, "App B"}};
    // Over 100,000 s on 1,000 px, each second is 0.01 px. Paused Sync at 20,000 sits at 200 with
    // its label at 195, and Close by at 890 has its label at 885. Actions after `to` are dropped,
    // and rule actions gain the "Rule: " prefix.
    const std::vector<HistoryAction> actions = {
        {"Closed Editor", file_time(90'000), false},
        {"Paused Sync", file_time(20'000), true},
        {"Too late", file_time(100'001), false},
        {"Ended Game", file_time(100'000), false},  // at `to`: position 1
        {"Close by", file_time(89'000), false},     // overlaps Closed Editor
    };
    const std::vector<MarkerLabel> labels = history_event_labels(loaded, 0, 100'000, actions, chosen, 1'000);
    std::vector<std::string> texts;
    for (const MarkerLabel& l : labels) texts.push_back(l.label);
    // The latest user action wins: its ring stands at its moment, inside the plot, and its label
    // is cut at the plot's end. Closed Editor overlaps it and is left out; Close by, short and
    // earlier, ends before it.
    EXPECT_EQ(texts, (std::vector<std::string>{"Rule: Paused Sync", "App B started", "Close by", "Ended Game"}));
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].offset, 195);
    EXPECT_EQ(labels[2].offset, 885);
    EXPECT_EQ(labels[3].offset, 1'000 - 9);

    // Six actions give four labels at most. The rule action at time 0 is kept and its label
    // clamped to offset 0.
    const std::vector<HistoryAction> many = {{"a", file_time(10'000), false}, {"b", file_time(30'000), false},
                                             {"c", file_time(50'000), false}, {"d", file_time(70'000), false},
                                             {"e", file_time(90'000), false}, {"f", file_time(0), true}};
    const std::vector<MarkerLabel> four = history_event_labels(loaded, 0, 100'000, many, {}, 1'000);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].label, "Rule: f");
    EXPECT_EQ(four[0].offset, 0);  // near the left edge it starts at 0
    EXPECT_EQ(four[3].label, "e");
}

TEST(HistoryPage, SummarySentences) {
    struct Case {
        HistoryRange range;
        uint64_t keep_days;
        ChartMetric metric;
        Names names;
        const char* text;
    };
    // Only the first two names are spoken. The kept-days phrase caps at 30 days, so 45 reads "30
    // days", and an empty name list gives the "nothing used … much" form.
    const Case cases[] = {
        {HistoryRange::Hour, 7, ChartMetric::Processor, {"A", "B"}, "Over the last hour A used the most, then B."},
        {HistoryRange::Day, 7, ChartMetric::Memory, {"A"}, "Over the last 24 hours A held the most memory."},
        {HistoryRange::Week, 7, ChartMetric::Disk, {}, "Over the last 7 days nothing used the disk much."},
        {HistoryRange::KeptDays, 14, ChartMetric::Gpu, {"A", "B", "C"}, "Over the last 14 days A used the GPU the most, then B."},
        {HistoryRange::KeptDays, 45, ChartMetric::Processor, {}, "Over the last 30 days nothing used the processor much."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history_peak_phrase("Over " + history_span_phrase(c.range, c.keep_days), c.metric, c.names), c.text);

    LoadedHistory loaded = with_apps(1);
    loaded.points = {point(1'000, 60)};
    // Network with no network figure in the span says nothing. With 2,048 down and 1,024 up the
    // average is 3,072 B/s, read as 3 KB/s.
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Network, std::nullopt, {}, {}),
              "");
    loaded.points[0].net = true;
    loaded.points[0].net_down = 2'048;
    loaded.points[0].net_up = 1'024;
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Network, std::nullopt, {}, {}),
              "Over the last hour the PC moved 3 KB/s on average, down and up.");
    // A selected app index makes the sentence about that app. Its share, when given, adds the
    // average: 0.034 reads 3.4%.
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Network, 0u, {}, {}),
              "App A over the last hour.");
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Processor, 0u,
                                       {{0, 0.034}}, {}),
              "App A over the last hour: on average 3.4%.");
    // No GPU figure in the span: nothing is said of its use; with one, the usual sentence.
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Gpu, std::nullopt, {}, {}),
              "");
    loaded.points[0].gpu = 0.01f;
    EXPECT_EQ(history_summary_sentence(loaded, 1'000, 2'000, HistoryRange::Hour, 7, ChartMetric::Gpu, std::nullopt, {}, {}),
              "Over the last hour nothing used the GPU much.");
}

TEST(HistoryPage, MomentAtTheCursor) {
    // Two 60 s points start at 10:00 and 10:01. App A is busy in both, while B and C have figures
    // only in the first and only B has a GPU figure.
    const uint64_t ten = utc(2026, 3, 10, 10, 0);
    LoadedHistory loaded = with_apps(3);
    HistoryPoint a = point(ten, 60, 0.5f);
    a.first_in_file = true;
    AppPoint with_gpu = figures(1, 0.1f, 50 << 20);
    with_gpu.gpu = 0.2f;
    add_history_point(loaded, a,
                      {.started = {0, 1, 2}, .apps = {figures(0, 0.3f, 200 << 20), with_gpu, figures(2, 0, 10 << 20)}});
    add_history_point(loaded, point(ten + 60, 60, 0.2f), {.apps = {figures(0, 0.3f, 200 << 20)}});  // the others idle
    auto shared = std::make_shared<const LoadedHistory>(std::move(loaded));

    struct Case {
        std::optional<uint64_t> cursor;
        const char* title;
        bool shown;
    };
    const Case cases[] = {
        {ten + 240, "Running at 10:04", true},                 // exactly 3 x 60 s after 10:01
        {ten + 241, "Varnoke was not running at 10:04", false},
        {ten - 10, "Varnoke was not running at 09:59", false},  // before the first point
        {ten + 7'200, "Varnoke was not running at 11:00", false},  // clamped to the end of the span
        {std::nullopt, "Running now", false},
    };
    // The span runs from ten minutes before 10:00 to an hour after it. Only a cursor inside
    // recorded time shows the moment; otherwise the title says the program was not running at that
    // time. A cursor past the span's end is clamped to it, and no cursor means now.
    for (const Case& c : cases) {
        HistoryPageInput input = input_for(shared, ten - 600, ten + 3'600);
        input.cursor = c.cursor;
        HistoryPageKept kept;
        const HistoryPage page = build_history_page(input, kept);
        EXPECT_EQ(page.history_cursor_text, c.title);
        EXPECT_EQ(page.moment_shown, c.shown);
        if (!c.shown) continue;
        // The readout uses the second point, 20%. Rows list active apps first (kind 1), then idle
        // ones (kind 2) ordered by memory, so B with 50 MB comes before C with 10 MB. An app with
        // no GPU figure gets empty GPU text.
        EXPECT_EQ(page.moment_readout, "10:04 · processor 20%");
        // App A's 30% is more than the PC's 20%: "Everything else" reads 0. Equal values go by colour.
        ASSERT_EQ(page.moment_shares.size(), 3u);
        EXPECT_EQ(page.moment_shares[0].name, "App A");
        EXPECT_EQ(page.moment_shares[1].name, "App B");
        EXPECT_EQ(page.moment_shares[2].name, "Everything else");
        EXPECT_EQ(page.moment_shares[2].value, "0%");
        EXPECT_EQ(page.moment_sentence, "At 10:04 App A used the most.");
        ASSERT_EQ(page.history_rows.size(), 3u);
        EXPECT_EQ(page.history_rows[0].name, "App A");
        EXPECT_EQ(page.history_rows[0].kind, 1);
        const HistoryRow& idle = page.history_rows[1];  // B before C: more memory
        EXPECT_EQ(idle.name, "App B");
        EXPECT_EQ(idle.kind, 2);
        EXPECT_EQ(idle.processor_text, "0%");
        EXPECT_EQ(idle.gpu_text, "0%");
        EXPECT_EQ(idle.memory_text, "50.0 MB");
        EXPECT_TRUE(idle.idle);
        EXPECT_EQ(page.history_rows[2].gpu_text, "");
    }
    // A fraction at 0.995 or beyond means now and gives no time; 0.5 of 1,000 to 2,000 is 1,500.
    EXPECT_EQ(history_cursor_at(0.995, 0, 1'000), std::nullopt);
    EXPECT_EQ(history_cursor_at(0.5, 1'000, 2'000), 1'500u);

    // The GPU metric at a point without a GPU figure: no shares, the span's summary.
    HistoryPageInput gpu = input_for(shared, ten, ten + 3'600);
    gpu.metric = ChartMetric::Gpu;
    gpu.cursor = ten + 60;
    HistoryPageKept kept;
    const HistoryPage page = build_history_page(gpu, kept);
    EXPECT_FALSE(page.moment_shown);
    EXPECT_EQ(page.moment_sentence, kept.summary);
    EXPECT_EQ(page.history_rows.size(), 3u);
}

// Seventy apps, all idle, with memory rising by index. The network metric shares are Down and Up.
// The cursor at 1,010 s is 16 min 50 s past midnight, so the time reads 00:16. Rows stop at 60,
// and k69, the largest in memory, comes first.
TEST(HistoryPage, NetworkSharesAndSixtyRows) {
    LoadedHistory loaded = with_apps(0);
    for (int i = 0; i < 70; ++i) loaded.apps.push_back({"k" + std::to_string(i), "n" + std::to_string(i), {}});
    HistoryPoint p = point(1'000, 60);
    p.first_in_file = true;
    p.net = true;
    p.net_down = 1'024;
    p.net_up = 1'024;
    HistoryPointLists lists;
    for (uint32_t i = 0; i < 70; ++i) {
        lists.started.push_back(i);
        lists.apps.push_back(figures(i, 0, uint64_t{i} << 20));
    }
    add_history_point(loaded, p, lists);
    HistoryPageInput input = input_for(std::make_shared<const LoadedHistory>(std::move(loaded)), 1'000, 2'000);
    input.metric = ChartMetric::Network;
    input.cursor = 1'010;
    HistoryPageKept kept;
    const HistoryPage page = build_history_page(input, kept);
    ASSERT_EQ(page.moment_shares.size(), 2u);
    EXPECT_EQ(page.moment_shares[0].name, "Down");
    EXPECT_EQ(page.moment_sentence, "At 1 Jan 00:16 the PC received 1 KB/s and sent 1 KB/s.");
    ASSERT_EQ(page.history_rows.size(), 60u);
    EXPECT_EQ(page.history_rows[0].key, "k69");  // quiet apps by memory
}

TEST(HistoryPage, EmptyNoticeAndSelection) {
    LoadedHistory loaded;
    // A point of 0 seconds at `from` gives the chart nothing, so the empty note shows, but the
    // tiles count it as one second and read its 10%.
    loaded.points = {point(1'000, 0)};  // raw end 1,000: nothing after `from`
    HistoryPageKept kept;
    HistoryPage page =
        build_history_page(input_for(std::make_shared<const LoadedHistory>(std::move(loaded)), 1'000, 2'000), kept);
    EXPECT_FALSE(page.history_empty_note.empty());
    EXPECT_EQ(page.tiles[0].value, "10%");  // but it overlaps for the tiles: it counts one second
    // A history with no points says "Nothing recorded yet" and the GPU tile reads "Unknown".
    page = build_history_page(input_for(std::make_shared<const LoadedHistory>(), 1'000, 2'000), kept);
    EXPECT_EQ(page.history_cursor_text, "Nothing recorded yet");
    EXPECT_EQ(page.tiles[3].value, "Unknown");

    // Choosing the selected key again clears it, another key replaces it, and nothing chosen with
    // nothing selected stays empty.
    EXPECT_EQ(toggle_history_selection(std::string("a"), std::string("a")), std::nullopt);
    EXPECT_EQ(toggle_history_selection(std::string("a"), std::string("b")), "b");
    EXPECT_EQ(toggle_history_selection(std::nullopt, std::nullopt), std::nullopt);
}

TEST(HistoryPage, HistoryRowTexts) {
    // The icon lookup is asked with the app's first field, the lower-case path, not the third. The
    // initial skips the name's leading spaces. Disk and network figures use MB and KB of 1,024
    // units.
    HistoryApp app{"c:\\apps\\éditeur.exe", "  2go Editor", "C:\\Apps\\ÉDITEUR.exe"};
    AppPoint f = figures(0, 0.25f, 300 << 20, 2 * 1'048'576.0);
    f.net = 2'048;
    std::string asked;
    const HistoryRow row = history_row(app, f, true, [&](std::string_view path) {
        asked = path;
        return true;
    });
    EXPECT_EQ(asked, "c:\\apps\\éditeur.exe");
    EXPECT_EQ(row.icon, "image://icons/c:\\apps\\éditeur.exe");
    EXPECT_TRUE(row.has_icon);
    EXPECT_EQ(row.initial, "2");
    EXPECT_EQ(row.processor_text, "25%");
    EXPECT_EQ(row.disk_text, "2.0 MB/s");
    EXPECT_EQ(row.network_text, "2 KB/s");
    EXPECT_FALSE(row.idle);
    EXPECT_TRUE(row.selected);
    // With no lookup there is no icon, and a name made only of dots gives the initial "?". An app
    // with no use is idle.
    const HistoryRow none = history_row({"k", "...", std::nullopt}, figures(0, 0), false, nullptr);
    EXPECT_EQ(none.initial, "?");
    EXPECT_EQ(none.icon, "");
    EXPECT_TRUE(none.idle);
}
