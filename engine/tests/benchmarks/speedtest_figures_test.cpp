// The figures of a finished speed test.
#include "benchmarks/speedtest_figures.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A steady phase: samples every 0.1 s up to end, rate bytes per second.
PhaseResult steady(double end, double rate) {
    PhaseResult p;
    // Samples fall at 0.1, 0.2, … up to end, with bytes = t × rate. The 1e-9 slack keeps the
    // sample at end despite rounding in i × 0.1. For example, steady(10, 10,000,000) ends at 10.0
    // s with 100,000,000 bytes.
    for (int i = 1; i * 0.1 <= end + 1e-9; ++i) p.samples.push_back({i * 0.1, static_cast<uint64_t>(i * 0.1 * rate)});
    p.workers.push_back({});
    // One worker carries the phase's final byte count.
    p.workers[0].bytes = p.samples.back().bytes;
    return p;
}

}  // namespace

TEST(SpeedFigures, SteadyPhase) {
    const PhaseResult p = steady(10.0, 10'000'000);
    // Speeds are in bits: 10,000,000 bytes/s × 8 = 80e6. A 10 s phase gives nine per-second
    // values.
    EXPECT_NEAR(*phase_average_speed(p), 80e6, 1e3);
    const std::vector<double> each = per_second_speeds(p);
    ASSERT_EQ(each.size(), 9u);
    for (double v : each) EXPECT_NEAR(v, 80e6, 1e3);
}

TEST(SpeedFigures, MeasuringWindow) {
    // The budget ran out at 6.2 s; the last sample is at 6.3 s with nothing more after 6.2 s.
    PhaseResult budget = steady(6.2, 1'000'000);
    budget.samples.push_back({6.3, budget.samples.back().bytes});
    budget.has_finish = true;
    budget.finish_s = 6.2;
    // At 1,000,000 bytes/s the speed is 8e6. The window closes at finish_s = 6.2, so the flat
    // sample at 6.3 does not lower the average, and five per-second values remain.
    EXPECT_NEAR(*phase_average_speed(budget), 8e6, 1e2);
    EXPECT_EQ(per_second_speeds(budget).size(), 5u);

    const PhaseResult short_phase = steady(1.5, 1'000'000);
    // A 1.5 s phase still yields one per-second value at the same 8e6.
    ASSERT_EQ(per_second_speeds(short_phase).size(), 1u);
    EXPECT_NEAR(per_second_speeds(short_phase)[0], 8e6, 1e2);

    PhaseResult nothing;
    nothing.samples = {{1, 0}, {2, 0}};
    // With no bytes moved there is no average; a phase with no samples gives none either.
    EXPECT_EQ(phase_average_speed(nothing), std::nullopt);
    EXPECT_TRUE(per_second_speeds(nothing).empty());
    EXPECT_EQ(phase_average_speed(PhaseResult{}), std::nullopt);
}

TEST(SpeedFigures, DelaysAndMedian) {
    SpeedRun run;
    run.delays = {20, 24, 22};
    // The delays 20, 24 and 22 give a median of 22, a low of 20 and a high of 24. The jitter of 3
    // matches the mean of the step sizes |24−20| = 4 and |22−24| = 2. With no download, down and
    // down_low stay empty.
    const SpeedResult r = speed_statistics(run, 5, 0, false);
    EXPECT_EQ(r.delay, 22);
    EXPECT_EQ(r.jitter, 3);
    EXPECT_EQ(r.delay_low, 20);
    EXPECT_EQ(r.delay_high, 24);
    EXPECT_EQ(r.down, std::nullopt);
    EXPECT_EQ(r.down_low, std::nullopt);
    // One delay gives no jitter. In {20, NaN, 30} the NaN is skipped, giving |30−20| = 10.
    EXPECT_EQ(speed_jitter({20}), std::nullopt);
    EXPECT_EQ(speed_jitter({20, NAN, 30}), 10);
    // An even count averages the middle pair: sorted 1, 2, 3, 5 gives 2.5. Non-finite values are
    // dropped, and none left means no median.
    EXPECT_EQ(median_finite({5, 1, 3, 2}), 2.5);
    EXPECT_EQ(median_finite({NAN, INFINITY}), std::nullopt);
    EXPECT_EQ(median_finite({3, NAN, 1, 2}), 2);
}

TEST(SpeedFigures, CutShortBy429) {
    SpeedRun run;
    run.download = steady(23, 1'000'000);
    run.download.workers.resize(4);
    run.download.workers[2].error = "the service answered 429";
    run.upload = steady(10, 500'000);
    run.download_service = "fast";
    run.places = {"Paris"};
    const SpeedResult r = speed_statistics(run, 7, 1'000'000'000, true);
    // One worker's 429 in a 23 s download records a cut at 23 s. The upload, without errors, has
    // none.
    EXPECT_NEAR(*r.down_cut_s, 23, 1e-9);
    EXPECT_EQ(r.up_cut_s, std::nullopt);
    // Only workers[0] in each phase has bytes, since resize added empty workers, so used is their
    // sum.
    EXPECT_EQ(r.used, run.download.workers[0].bytes + run.upload.workers[0].bytes);
    EXPECT_EQ(r.down_from, "fast");
    EXPECT_EQ(r.places, run.places);
    EXPECT_EQ(r.link, 1'000'000'000u);
    EXPECT_TRUE(r.wifi);
    run.download = steady(60, 1'000'000);
    run.download.workers[0].error = "the service answered 429";
    // The same 429 in a 60 s download gives no cut time.
    EXPECT_EQ(speed_statistics(run, 7, 0, false).down_cut_s, std::nullopt);
}

TEST(SpeedFigures, TheLineComesFromTheFirstConnectedWiredOrWiFiAdapter) {
    const auto adapter = [](bool connected, uint64_t link, AdapterKind kind) {
        NetworkAdapter a;
        a.connected = connected;
        a.link_bits_per_second = link;
        a.kind = kind;
        return a;
    };
    const struct {
        std::vector<NetworkAdapter> adapters;
        uint64_t link;
        bool wifi;
    } cases[] = {
        {{}, 0, false},
        {{adapter(false, 1'000'000'000, AdapterKind::Wired), adapter(true, 0, AdapterKind::Wired),
          adapter(true, 100'000'000, AdapterKind::Other), adapter(true, 866'000'000, AdapterKind::WiFi),
          adapter(true, 1'000'000'000, AdapterKind::Wired)},
         866'000'000, true},
        {{adapter(true, 1'000'000'000, AdapterKind::Wired)}, 1'000'000'000, false},
    };
    for (const auto& c : cases) {
        // The first adapter that is connected, has a nonzero link and is wired or Wi-Fi wins. In
        // the long case, the disconnected wired, zero-link wired and Other adapters are skipped,
        // so 866 Mbps Wi-Fi beats the later wired one. No adapters gives 0 and no Wi-Fi.
        const SpeedLink link = speed_test_link(c.adapters);
        EXPECT_EQ(link.bits_per_second, c.link);
        EXPECT_EQ(link.wifi, c.wifi);
    }
}
