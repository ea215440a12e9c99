#include "sys/localtime.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <time.h>
#endif

namespace {
// Minutes since 1970-01-01 00:00 of a local calendar time.
int64_t minutes_of(const LocalTime& t) { return day_number(t) * 1440 + t.hour * 60 + t.minute; }
}  // namespace

TEST(LocalTime, ZeroIsAbsent) { EXPECT_FALSE(filetime_to_local_time(0).has_value()); }

TEST(LocalTime, UnixEpochInTheLocalZone) {
    const auto local = filetime_to_local_time(unix_epoch_file_time);
    ASSERT_TRUE(local.has_value());
    // Whatever the zone, the offset from UTC is a whole number of quarter hours within a day.
    const int64_t offset = minutes_of(*local);
    EXPECT_LE(std::abs(offset), 14 * 60);
    EXPECT_EQ(offset % 15, 0);
    EXPECT_GE(local->month, 1u);
    EXPECT_LE(local->month, 12u);
}

TEST(LocalTime, FollowsTheFileTime) {
    // 2024-03-05 12:34:56 UTC, and one minute and ten days later: far from any daylight change.
    constexpr uint64_t at = 133'541'156'960'000'000ULL;
    constexpr uint64_t minute = 600'000'000ULL;
    const auto a = filetime_to_local_time(at);
    const auto b = filetime_to_local_time(at + minute);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(minutes_of(*b) - minutes_of(*a), 1);
    const int64_t offset = minutes_of(*a) - (day_number(2024, 3, 5) * 1440 + 12 * 60 + 34);
    EXPECT_LE(std::abs(offset), 14 * 60);
    EXPECT_EQ(offset % 15, 0);
}

TEST(LocalTime, BeyondWindowsRangeIsAbsent) {
    EXPECT_FALSE(filetime_to_local_time(0x8000'0000'0000'0000ULL).has_value());
}

#ifndef _WIN32
TEST(LocalTime, ZoneOneHourEast) {
    // POSIX writes zones east of UTC with a negative offset.
    const char* old = getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC-1", 1);
    tzset();
    const auto local = filetime_to_local_time(unix_epoch_file_time);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->year, 1970u);
    EXPECT_EQ(local->month, 1u);
    EXPECT_EQ(local->day, 1u);
    EXPECT_EQ(local->hour, 1u);
    EXPECT_EQ(local->minute, 0u);
}
#endif

TEST(WhenText, SystemClockGivesToday) {
    const LocalClock clock = system_local_clock();
    EXPECT_GE(clock.today.year, 2024u);
    EXPECT_GE(clock.today.month, 1u);
    EXPECT_LE(clock.today.month, 12u);
    ASSERT_TRUE(clock.local_time);
    EXPECT_FALSE(clock.local_time(0));
}
