// The speed test panel record and the end of a run.
#include "benchmarks/speedtest_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "benchmarks/speedtest_wording.h"
#include "fixed_zone.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// A fixed clock on 5 March 2024 UTC keeps the "Today" and "Yesterday" labels stable.
const LocalClock clock_ = utc_clock({2024, 3, 5});

SpeedResult kept(uint64_t time, std::optional<double> down, std::optional<double> up) {
    SpeedResult r;
    r.time = time;
    r.down = down;
    r.up = up;
    return r;
}

// The progress fields are, in order: value, bytes, fraction and phase.
SpeedRunState state(SpeedPhase phase, double value, uint64_t bytes, float fraction = 0.5f) {
    return SpeedRunState{{1e6, 2e6}, SpeedProgress{value, bytes, fraction, phase}};
}

}  // namespace

TEST(SpeedPanel, NoResults) {
    // With no results and no run, the panel shows only the given summary plus its fixed start and
    // duration texts.
    const SpeedPanel p = speed_test_panel({}, "Stopped. Nothing was kept.", std::nullopt, clock_);
    EXPECT_FALSE(p.has_result);
    EXPECT_FALSE(p.test_running);
    EXPECT_TRUE(p.notes.empty());
    EXPECT_TRUE(p.earlier_results.empty());
    EXPECT_EQ(p.latest_summary, "Stopped. Nothing was kept.");
    EXPECT_EQ(p.start_text, "Test the internet speed (goes online)");
    EXPECT_EQ(p.duration_text,
              "The delay, then a minute each of download and upload, with Netflix's fast.com servers nearest you, or "
              "with Hetzner's test files or Cloudflare's speed test when they do not answer. About 4 GB at 500 Mbps; "
              "10 GB at most.");
}

TEST(SpeedPanel, LatestAndEarlier) {
    SpeedResult latest = kept(utc(2024, 3, 5, 9, 5), 94e6, std::nullopt);
    latest.down_low = 80e6;
    latest.down_high = 99e6;
    latest.delay = 12.4;
    latest.delay_low = 0.5;
    latest.delay_high = 30;
    latest.used = 5 << 20;
    SpeedResult older = kept(utc(2024, 3, 4, 22, 0), std::nullopt, 20e6);
    older.delay = 0.3;
    // Results are oldest first, and the last one is shown as the latest. Earlier rows list the
    // rest newest first.
    const std::vector<SpeedResult> results = {kept(utc(2023, 12, 1, 8, 0), 1e6, 1e6), older, latest};
    const SpeedPanel p = speed_test_panel(results, "", std::nullopt, clock_);
    EXPECT_TRUE(p.has_result);
    EXPECT_EQ(p.latest_text, "Latest test: Today at 09:05");
    // 94e6 shows as "94" and a 12.4 ms delay as "12". A low of 0.5 ms reads "under 1", and 5 << 20
    // = 5,242,880 bytes reads "5 MB".
    EXPECT_EQ(p.download_value, "94");
    EXPECT_EQ(p.download_detail, "Mbps");
    EXPECT_EQ(p.download_range, "Lowest 80, highest 99 Mbps");
    EXPECT_EQ(p.upload_value, "");
    EXPECT_EQ(p.upload_detail, "not measured");
    EXPECT_EQ(p.delay_value, "12");
    EXPECT_EQ(p.delay_note, "Lowest under 1, highest 30 ms.");
    EXPECT_EQ(p.servers_text, "Used 5 MB, with Cloudflare's speed test.");
    EXPECT_FALSE(p.notes.empty());
    EXPECT_TRUE(p.download_chart.empty());
    // A missing download reads "not measured" and a missing delay leaves its column empty. A day
    // older than yesterday gets its full date.
    const std::vector<SpeedResultRow> rows = {
        {"under 1 ms delay", "Download not measured", "20 Mbps up", "Yesterday at 22:00"},
        {"", "1.0 Mbps down", "1.0 Mbps up", "1 December 2023"},
    };
    EXPECT_EQ(p.earlier_results, rows);

    SpeedResult no_delay = latest;
    no_delay.delay.reset();
    EXPECT_EQ(speed_test_panel({no_delay}, "", std::nullopt, clock_).delay_value, "");

    LocalClock broken = clock_;
    // A clock whose local_time gives nothing leaves latest_text empty.
    broken.local_time = [](uint64_t) { return std::optional<LocalTime>(); };
    EXPECT_EQ(speed_test_panel(results, "", std::nullopt, broken).latest_text, "");
}

TEST(SpeedPanel, RunningTest) {
    // During a run the panel shows live figures, not a result, and still lists every stored result
    // as an earlier row, newest first.
    const std::vector<SpeedResult> results = {kept(1, 1e6, 1e6), kept(2, 2e6, 2e6), kept(3, 3e6, 3e6)};
    const struct {
        SpeedRunState run;
        std::string live, unit, used, phase_text, status;
    } cases[] = {
        {state(1, 0, 0), "...", "", "Nothing used yet.", "Measuring the download",
         "Measuring the download. Nothing used yet."},
        {state(2, 0, 5 << 20), "0.0", "Mbps now", "Used 5 MB so far.", "Measuring the upload",
         "Measuring the upload: 0.0 Mbps now. Used 5 MB so far."},
        {state(2, 1.5e9, 5 << 20), "1.50", "Gbps now", "Used 5 MB so far.", "Measuring the upload",
         "Measuring the upload: 1.50 Gbps now. Used 5 MB so far."},
        {state(0, 0.4, 0), "under 1", "ms now", "Nothing used yet.", "Measuring the delay",
         "Measuring the delay: under 1 ms now. Nothing used yet."},
        {state(0, 23.6, 0), "24", "ms now", "Nothing used yet.", "Measuring the delay",
         "Measuring the delay: 24 ms now. Nothing used yet."},
        {state(0, 0, 0), "...", "", "Nothing used yet.", "Measuring the delay", "Measuring the delay. Nothing used yet."},
    };
    for (const auto& c : cases) {
        const SpeedPanel p = speed_test_panel(results, "", c.run, clock_);
        EXPECT_TRUE(p.test_running);
        EXPECT_FALSE(p.has_result);
        EXPECT_EQ(p.live_text, c.live);
        EXPECT_EQ(p.live_unit, c.unit);
        EXPECT_EQ(p.data_used_text, c.used);
        EXPECT_EQ(p.phase_text, c.phase_text);
        EXPECT_EQ(p.running_status, c.status);
        EXPECT_EQ(p.fitness_text, "");
        EXPECT_EQ(p.phase, c.run.progress.phase);
        ASSERT_EQ(p.earlier_results.size(), 3u);
        EXPECT_EQ(p.earlier_results[0].download, "3.0 Mbps down");
        EXPECT_TRUE(p.notes.empty());
    }
    // The fraction is clamped to 0..1: 1.7 becomes 1.0 and -1.0 becomes 0.0.
    EXPECT_EQ(speed_test_panel(results, "", state(1, 0, 0, 1.7f), clock_).progress, 1.0f);
    EXPECT_EQ(speed_test_panel(results, "", state(1, 0, 0, -1.0f), clock_).progress, 0.0f);
}

// The fitness sentences of the latest result as one paragraph, in the verdicts' order; no
// running status without a run.
TEST(SpeedPanel, FitnessText) {
    const auto with = [](std::optional<double> down, std::optional<double> up, std::optional<double> delay) {
        SpeedResult r = kept(1, down, up);
        r.delay = delay;
        return r;
    };
    // 10 Mbps down passes HD but not 4K, and 4 Mbps down with 1 Mbps up fails both video and
    // calls. A 200 ms delay fails calls. Good figures, or no download, give no sentence.
    const struct {
        SpeedResult result;
        std::string fitness;
    } cases[] = {
        {with(10e6, 5e6, 20), "HD video: yes. 4K video needs about 25 Mbps."},
        {with(4e6, 1e6, 20),
         "Video: below HD. Films may drop to a lower picture. Video calls: others may see you blurred. The upload is "
         "under 3 Mbps."},
        {with(100e6, 20e6, 200), "Video calls: they may lag. The delay is over 150 ms."},
        {with(100e6, 20e6, 20), ""},
        {with(std::nullopt, 20e6, 20), ""},
    };
    for (const auto& c : cases) {
        const SpeedPanel p = speed_test_panel({c.result}, "", std::nullopt, clock_);
        EXPECT_EQ(p.fitness_text, c.fitness);
        EXPECT_EQ(p.running_status, "");
        // Every fitness sentence is still among the verdict lines.
        for (const SpeedVerdictRow& line : speed_fitness_lines(c.result))
            EXPECT_NE(std::find(p.notes.begin(), p.notes.end(), line), p.notes.end()) << line.text;
    }
}

TEST(SpeedPanel, FinishedRuns) {
    ScratchFolder folder;
    const std::string path = folder.file("speedtests.txt");
    std::vector<SpeedResult> results = {kept(1, 1e6, 1e6)};

    // A failure's notice names the host it tried and its phrase.
    const SpeedRunEnd failed = finish_speed_run(SpeedFailure{"nonexistent.invalid", "its address was not found. Is the PC online?"},
                                                path, results, 100, 0, false);
    EXPECT_EQ(failed.kind, SpeedRunEndKind::Failed);
    EXPECT_EQ(failed.notice,
              "Varnoke could not reach nonexistent.invalid: its address was not found. Is the PC online? Nothing was measured.");

    SpeedRun stopped;
    stopped.stopped = true;
    EXPECT_EQ(finish_speed_run(stopped, path, results, 100, 0, false).notice, "Stopped. Nothing was kept.");

    SpeedRun nothing;
    nothing.download.workers.resize(2);
    nothing.download.workers[1].error = "the connection could not be made";
    // With no samples but one worker error, that error's phrase goes into the notice. The file is
    // never created and results stays as it was.
    const SpeedRunEnd empty = finish_speed_run(nothing, path, results, 100, 0, false);
    EXPECT_EQ(empty.kind, SpeedRunEndKind::NothingMeasured);
    EXPECT_EQ(empty.notice, "The speed could not be measured: the connection could not be made. Nothing was kept.");
    EXPECT_EQ(path_kind(path), PathKind::Missing);
    EXPECT_EQ(results.size(), 1u);

    SpeedRun measured;
    measured.download.samples = {{1, 1'000'000}, {3, 3'000'000}};
    measured.download.workers.push_back({});
    measured.download.workers[0].bytes = 3'000'000;
    // The file did not exist, so after the write it holds only this run. results is replaced by
    // that one-line list, which drops the in-memory result from time 1.
    const SpeedRunEnd good = finish_speed_run(measured, path, results, 100, 0, false);
    EXPECT_EQ(good.kind, SpeedRunEndKind::Kept);
    EXPECT_EQ(good.notice, "");
    ASSERT_EQ(results.size(), 1u);  // the file's list replaced the one in memory
    EXPECT_EQ(results[0].time, 100u);
    EXPECT_EQ(results[0].used, 3'000'000u);

    ASSERT_TRUE(remove_file(path));
    ASSERT_TRUE(create_folders(path));  // a folder in the file's place cannot be read or replaced
    // When the write is refused, the run is still appended in memory, so it shows even though it
    // was not saved.
    const SpeedRunEnd refused = finish_speed_run(measured, path, results, 200, 0, false);
    EXPECT_EQ(refused.kind, SpeedRunEndKind::NotKept);
    EXPECT_TRUE(refused.notice.starts_with("The result could not be kept: "));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].time, 200u);
}
