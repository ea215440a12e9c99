/*
 * Checks format_day_and_time against a fixed UTC clock set to a Tuesday: same-day stamps show only
 * the time, the previous six days add a weekday, and anything a week or more back, or in the
 * future, shows day and month.
 */
#include "base/day_and_time.h"

#include <gtest/gtest.h>

#include "fixed_zone.h"


TEST(DayAndTime, Stamps) {
    const LocalClock clock = utc_clock({2026, 3, 10});  // a Tuesday
    struct Case {
        uint64_t t;
        const char* text;
    };
    const Case cases[] = {
        {utc(2026, 3, 10, 9, 5), "09:05"},
        {utc(2026, 3, 9, 23, 59), "Mon 23:59"},
        {utc(2026, 3, 4, 0, 0), "Wed 00:00"},   // six days before
        {utc(2026, 3, 3, 14, 0), "3 Mar 14:00"},  // the same weekday a week before
        {utc(2026, 3, 11, 8, 0), "11 Mar 08:00"},  // tomorrow
        {utc(2025, 12, 31, 23, 0), "31 Dec 23:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_day_and_time(c.t, clock), c.text) << c.t;
    // A clock whose local_time lookup fails makes the formatter return an empty string.
    LocalClock failing = clock;
    failing.local_time = [](uint64_t) { return std::optional<LocalTime>(); };
    EXPECT_EQ(format_day_and_time(0, failing), "");
    EXPECT_STREQ(month_short_name(0), "Jan");
    EXPECT_STREQ(month_short_name(13), "Dec");
    EXPECT_STREQ(weekday_short_name(0), "Thu");
    EXPECT_STREQ(weekday_short_name(-1), "Wed");
}
