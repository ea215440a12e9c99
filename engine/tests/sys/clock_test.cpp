#include "sys/clock.h"

#include <gtest/gtest.h>

TEST(Clock, MonotonicNeverGoesBack) {
    double previous = monotonic_seconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = monotonic_seconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, FileTimeNowIsAfter2024) {
    // 2024-01-01 00:00 UTC as a file time.
    EXPECT_GT(file_time_now(), 133'485'408'000'000'000ULL);
}
