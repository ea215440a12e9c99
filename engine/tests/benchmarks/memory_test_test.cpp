/*
 * Tests the memory bandwidth benchmark. It covers how many workers and blocks per slice it plans
 * from the processor count, and a run through three phases with progress that never goes back. A
 * stop discards every rate, and each end has its own notice. From the sticks and the channel guess
 * come a theoretical peak, advice about a single channel or slow configured speeds, and a summary,
 * and rates format as GB/s.
 */
#include "benchmarks/memory_test.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

// Half the processors are used, at least one, and a count of 0 gives two workers. The slice is
// 8,388,608 divided by the workers, truncated: 6 processors give 3 workers and 8,388,608 / 3 =
// 2,796,202.
TEST(MemoryTest, WorkerPlan) {
    const struct {
        uint32_t processors;
        MemoryWorkerPlan plan;
    } cases[] = {
        {16, {8, 1'048'576}},
        {6, {3, 2'796'202}},
        {1, {1, 8'388'608}},
        {0, {2, 4'194'304}},
    };
    for (const auto& c : cases) EXPECT_EQ(memory_worker_plan(c.processors), c.plan) << c.processors;
    // A second argument of 6 for 8 processors brings slice_blocks down to zero.
    EXPECT_EQ(memory_worker_plan(8, 6).slice_blocks, 0u);
}

TEST(MemoryTest, RunsThreePhasesWithAFractionThatNeverGoesBack) {
    std::atomic<bool> stop{false};
    std::vector<MemoryProgress> reports;
    const MemoryOutcome outcome =
        run_memory_test(stop, [&](const MemoryProgress& p) { reports.push_back(p); }, {8192, 0.1});
    ASSERT_EQ(outcome.end, MemoryTestEnd::Done);
    EXPECT_TRUE(outcome.rates.read && outcome.rates.write && outcome.rates.copy);
    EXPECT_GE(outcome.rates.threads, 1u);
    ASSERT_FALSE(reports.empty());
    float last = 0;
    bool first_write = true;
    // Phases are numbered 0 to 2 and each takes a third of the fraction: the first report of phase
    // 1 is already at least 1/3, and a fraction of one comes only in phase 2.
    for (const MemoryProgress& p : reports) {
        EXPECT_GE(p.fraction, last);
        if (p.fraction >= 1.0f) {
            EXPECT_EQ(p.phase, 2);
        }
        if (p.phase == 1 && first_write) {
            EXPECT_GE(p.fraction, 1.0f / 3);
            first_write = false;
        }
        last = p.fraction;
    }
    EXPECT_EQ(reports.back().phase, 2);
    EXPECT_FLOAT_EQ(reports.back().fraction, 1.0f);
}

TEST(MemoryTest, AStopGivesNoRatesAtAll) {
    std::atomic<bool> stop{false};
    const MemoryOutcome outcome = run_memory_test(
        stop,
        [&](const MemoryProgress& p) {
            // Stopping in the last phase still throws away the rates measured in the phases before
            // it.
            if (p.phase == 2) stop = true;
        },
        {8192, 0.1});
    EXPECT_EQ(outcome.end, MemoryTestEnd::Stopped);
    EXPECT_FALSE(outcome.rates.read || outcome.rates.write || outcome.rates.copy);
    // A stop has no notice.
    EXPECT_EQ(memory_test_notice(MemoryTestEnd::Stopped), "");
}

TEST(MemoryTest, EndsAreToldApart) {
    std::atomic<bool> stop{false};
    // With 1 as the first size field the run ends as NoMemory instead of measuring.
    EXPECT_EQ(run_memory_test(stop, {}, {1, 0.1}).end, MemoryTestEnd::NoMemory);
    EXPECT_EQ(memory_test_notice(MemoryTestEnd::NoWorkers), "Varnoke could not start the test.");
    // The NoMemory notice names Windows only when the system is Windows.
    EXPECT_EQ(memory_test_notice(MemoryTestEnd::NoMemory, OwnSystem::Windows),
              "The test could not run: Windows did not give Varnoke 512 MB of memory to measure with. Close something "
              "large and try again.");
    EXPECT_EQ(memory_test_notice(MemoryTestEnd::NoMemory, OwnSystem::Linux),
              "The test could not run: the system did not give Varnoke 512 MB of memory to measure with. Close "
              "something large and try again.");
}

namespace {

// Builds a stick from a kind, its rated speed and its configured speed, leaving other fields at
// their defaults.
MemoryStick stick(std::string kind, uint32_t rated, uint32_t configured) {
    MemoryStick s;
    s.kind = std::move(kind);
    s.speed_mts = rated;
    s.configured_mts = configured;
    return s;
}

}  // namespace

TEST(MemoryTest, PeakEstimate) {
    // The peak is the lowest configured MT/s × 8 bytes × channels: 3200 × 8 × 2 = 51.2e9, 2666 × 8
    // × 1 = 21.328e9, 4800 × 8 × 2 = 76.8e9.
    const ChannelGuess two{ChannelGuess::Kind::Channels, 2};
    const struct {
        std::vector<MemoryStick> sticks;
        ChannelGuess channels;
        std::optional<MemoryEstimate> estimate;
    } cases[] = {
        {{stick("DDR4", 3200, 3200), stick("DDR4", 3200, 3200)}, two, MemoryEstimate{"DDR4", 51.2e9, 3200, 2, false}},
        {{stick(" ", 0, 0), stick(" DDR5 ", 0, 5600), stick("DDR4", 0, 4800)}, {ChannelGuess::Kind::LikelyDual, 2},
         MemoryEstimate{"DDR5", 76.8e9, 4800, 2, true}},
        {{stick("DDR4", 2666, 2666)}, {ChannelGuess::Kind::Single, 0}, MemoryEstimate{"DDR4", 21.328e9, 2666, 1, false}},
        {{stick("", 0, 3000)}, {ChannelGuess::Kind::SingleBySlotNames, 0}, MemoryEstimate{"", 24e9, 3000, 1, false}},
        {{stick("LPDDR5", 6400, 6400), stick("LPDDR5", 6400, 6400)}, two, std::nullopt},
        {{stick("lpddr4x", 4266, 4266)}, two, std::nullopt},
        {{stick("DDR4", 3200, 0)}, two, std::nullopt},
        {{stick("DDR4", 3200, 3200)}, {ChannelGuess::Kind::Unknown, 0}, std::nullopt},
        {{}, {ChannelGuess::Kind::Unknown, 0}, std::nullopt},
    };
    // The kind is the first non-blank one, trimmed, and a likely-dual guess marks the estimate as
    // guessed. LPDDR kinds, a stick with no configured speed, an unknown channel guess or no
    // sticks give no estimate.
    for (const auto& c : cases) EXPECT_EQ(memory_peak_estimate(c.sticks, c.channels), c.estimate);
}

TEST(MemoryTest, Advice) {
    // The percentage is rated over configured speed, minus one, rounded: 3200 / 2666 ≈ 1.20 gives
    // 20%, and 6000 / 4800 = 1.25 gives 25%.
    const std::string one = "One stick uses one channel. A second, matching stick in the right slot would about double this.";
    auto slow = [](int faster) {
        // Doubled braces survive this format as {}, so the speeds can be filled in later through
        // fmt::runtime.
        return fmt::format("The sticks are made for {{}} MT/s but run at {{}}. Turning on XMP or EXPO in the firmware "
                           "settings would make memory about {}% faster.",
                           faster);
    };
    const ChannelGuess two{ChannelGuess::Kind::Channels, 2};
    // A 3200 stick running at 3100 is only about 3% slow and gets no advice.
    EXPECT_TRUE(memory_test_advice({stick("DDR4", 3200, 3100)}, two).empty());
    // Both sticks run about 20% under their rating; the one advice given quotes the first stick's
    // speeds and has kind 2.
    const auto twenty = memory_test_advice({stick("DDR4", 3200, 2666), stick("DDR4", 3600, 3000)}, two);
    ASSERT_EQ(twenty.size(), 1u);
    EXPECT_EQ(twenty[0].text, fmt::format(fmt::runtime(slow(20)), 3200, 2666));
    EXPECT_EQ(twenty[0].kind, 2);
    // A single channel adds the one-stick advice ahead of the speed advice.
    const auto both = memory_test_advice({stick("DDR5", 6000, 4800)}, {ChannelGuess::Kind::Single, 0});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].text, one);
    EXPECT_EQ(both[1].text, fmt::format(fmt::runtime(slow(25)), 6000, 4800));
    EXPECT_TRUE(memory_test_advice({}, {}).empty());
}

TEST(MemoryTest, SummaryLineAndGbps) {
    // Two channels are spelled out and other counts written as digits; guessed adds "(probably)",
    // and an empty kind reads as "Memory".
    EXPECT_EQ(memory_summary_line({"DDR5", 0, 4800, 2, true}), "DDR5 at 4800 MT/s in two channels (probably)");
    EXPECT_EQ(memory_summary_line({"", 0, 3200, 1, false}), "Memory at 3200 MT/s in one channel");
    EXPECT_EQ(memory_summary_line({"DDR4", 0, 3200, 6, false}), "DDR4 at 3200 MT/s in 6 channels");
    const struct {
        double rate;
        const char* number;
    } cases[] = {{25.43e9, "25.4"}, {123.4e9, "123"}, {99.94e9, "99.9"}, {99.95e9, "100"}, {-5, "0.0"}, {0, "0.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(format_gbps(c.rate).number, c.number) << c.rate;
        EXPECT_EQ(format_gbps(c.rate).unit, "GB/s");
    }
}
