#include <gtest/gtest.h>

#include "sys/localtime.h"

TEST(UnixToLocalTime, EpochAndOutOfRange) {
    const std::optional<LocalTime> epoch = unix_to_local_time(0);
    ASSERT_TRUE(epoch.has_value());
    // 1 January 1970 at midnight UTC, in any zone: the last day of 1969 or the first of 1970.
    EXPECT_TRUE((epoch->year == 1970 && epoch->month == 1 && epoch->day == 1) ||
                (epoch->year == 1969 && epoch->month == 12 && epoch->day == 31));
    EXPECT_EQ(unix_to_local_time(1'700'000'000), filetime_to_local_time(133'444'736'000'000'000ULL));
    EXPECT_EQ(unix_to_local_time(UINT64_MAX), std::nullopt);
    EXPECT_EQ(unix_to_local_time(UINT64_MAX / 10'000'000), std::nullopt);
}
