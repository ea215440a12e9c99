/*
 * Checks day numbering from 1 January 1970 on the Gregorian calendar, and conversion between file
 * times in 100 ns ticks and Unix seconds.
 */
#include "base/times.h"

#include <limits>

#include <gtest/gtest.h>

TEST(Times, DayNumbers) {
    struct Case {
        int64_t year;
        uint32_t month, day;
        int64_t number;
    };
    // Day 0 is 1970-01-01 and earlier days are negative; leap days follow the 400-year rule, so
    // 2000 has one and 1900 does not.
    const Case cases[] = {
        {1970, 1, 1, 0},
        {1969, 12, 31, -1},
        {2024, 3, 1, 19783},
        {2024, 2, 29, 19782},
        {2023, 3, 1, 19417},   // no leap day before it
        {2000, 3, 1, 11017},   // 2000 is a leap year
        {1900, 3, 1, -25508},  // 1900 is not
        {1601, 1, 1, -134774},
        {-1, 1, 1, -719893},   // an era before year 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(day_number(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(day_number(LocalTime{2024, 3, 1, 23, 59}), 19783);
}

TEST(Times, FileTimeAndUnixTime) {
    struct Case {
        uint64_t file_time;
        int64_t seconds;
    };
    // File time 0 is day -134,774, which is 1601-01-01, and 134,774 days times 86,400 gives the
    // 11,644,473,600 seconds between the two starts.
    const Case cases[] = {
        {116'444'736'000'000'000ULL, 0},
        {0, -11'644'473'600},
        {133'540'704'000'000'000ULL, 1'709'596'800},  // 2024-03-05 00:00 UTC
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_time_to_unix_seconds(c.file_time), c.seconds) << c.file_time;
        EXPECT_EQ(unix_seconds_to_file_time(c.seconds), c.file_time) << c.seconds;
    }
    // Seconds are floored, and seconds out of range clamp to 0 or to the largest file time. That
    // largest file time divided by 10,000,000 is 1,844,674,407,370 seconds after 1601.
    EXPECT_EQ(file_time_to_unix_seconds(unix_epoch_file_time + 9'999'999), 0);  // whole seconds
    EXPECT_EQ(file_time_to_unix_seconds(unix_epoch_file_time - 1), -1);         // rounded down
    EXPECT_EQ(unix_seconds_to_file_time(-11'644'473'601), 0u);
    EXPECT_EQ(unix_seconds_to_file_time(std::numeric_limits<int64_t>::min()), 0u);
    EXPECT_EQ(unix_seconds_to_file_time(std::numeric_limits<int64_t>::max()), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(file_time_to_unix_seconds(std::numeric_limits<uint64_t>::max()), 1'844'674'407'370 - 11'644'473'600);
}
