#include "sys/own_usage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

TEST(OwnUsage, ReadsThisProcess) {
    std::vector<char> touched(8 << 20, 1);  // resident memory that the reading must cover
    // Burn processor time until the clock's tick counts it (a bound, not a timing).
    OwnUsage usage = own_resource_use();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    volatile uint64_t sink = 0;
    while (usage.processor_time == 0 && std::chrono::steady_clock::now() < give_up) {
        for (int i = 0; i < 1'000'000; ++i) sink = sink + static_cast<uint64_t>(i);
        usage = own_resource_use();
    }
    EXPECT_GT(usage.processor_time, 0u);
    EXPECT_GE(usage.working_set, touched.size());
    EXPECT_GE(usage.peak_working_set, usage.working_set);
#ifndef _WIN32  // Wine gives neither the private usage nor the handle count: they stay 0
    EXPECT_GT(usage.private_bytes, 0u);
    EXPECT_GT(usage.handles, 0u);
#endif
}
