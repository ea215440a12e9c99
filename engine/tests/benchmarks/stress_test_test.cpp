#include "benchmarks/stress_test.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(StressTest, KernelsRepeatTheirChecksumAndDifferFromEachOther) {
    EXPECT_EQ(stress_kernel_sse2(1.0), stress_kernel_sse2(1.0));
    EXPECT_NE(stress_kernel_sse2(1.0), stress_kernel_sse2(1.001));
    EXPECT_EQ(stress_kernel(1.002), stress_kernel(1.002));
    if (wide_kernel_available()) {
        EXPECT_EQ(stress_kernel_avx2_fma(1.0), stress_kernel_avx2_fma(1.0));
        EXPECT_NE(stress_kernel_avx2_fma(1.0), stress_kernel_sse2(1.0));
        EXPECT_EQ(stress_kind_name(), "AVX2 and FMA");
    } else {
        EXPECT_EQ(stress_kind_name(), "SSE2");
    }
}

TEST(StressTest, PlanAndThreads) {
    const struct {
        uint32_t choice;
        double seconds;
    } cases[] = {{0, 60}, {1, 300}, {2, 600}, {3, 1800}, {4, 1800}, {99, 1800}};
    for (const auto& c : cases) EXPECT_EQ(stress_planned_seconds(c.choice), c.seconds);
    EXPECT_EQ(stress_thread_count(0), 4u);
    EXPECT_EQ(stress_thread_count(12), 12u);
}

TEST(StressTest, RunsToItsPlannedLength) {
    StressRequest request{std::make_shared<std::atomic<bool>>(false), 7, 2, 1.0};
    std::vector<StressProgress> reports;
    std::vector<StressFinished> finishes;
    run_stress_test(
        request, [&](const StressProgress& p) { reports.push_back(p); },
        [&](const StressFinished& f) { finishes.push_back(f); });
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].run_id, 7u);
    EXPECT_EQ(finishes[0].seconds, 1.0);
    EXPECT_EQ(finishes[0].errors, 0u);
    EXPECT_EQ(finishes[0].threads, 2u);
    EXPECT_EQ(finishes[0].planned, 1.0);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_GE(reports.front().elapsed, 0.24);
    for (const StressProgress& p : reports) EXPECT_EQ(p.run_id, 7u);
}

TEST(StressTest, AStopEndsItEarlyAndStillFinishes) {
    // No threads asked still runs one worker.
    StressRequest request{std::make_shared<std::atomic<bool>>(false), 8, 0, 60.0};
    // Stopped once it reports 1.5 s of running, however long the machine takes to get there.
    const auto stop_late = [stop = request.stop](const StressProgress& p) {
        if (p.elapsed >= 1.5) stop->store(true);
    };
    std::vector<StressFinished> finishes;
    run_stress_test(request, stop_late, [&](const StressFinished& f) { finishes.push_back(f); });
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_GE(finishes[0].seconds, 1.5);
    EXPECT_LT(finishes[0].seconds, request.planned);
    EXPECT_EQ(finishes[0].errors, 0u);
    EXPECT_EQ(finishes[0].threads, 0u);
}

TEST(StressTest, AWorkerCountsNothingOnAHealthyProcessor) {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> errors{0};
    std::thread worker([&] { stress_worker(stop, errors, 3); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    worker.join();
    EXPECT_EQ(errors.load(), 0u);
}
