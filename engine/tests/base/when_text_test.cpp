/*
 * Checks when_text against a fixed today. Today and yesterday get a word and the time, other dates
 * in the same year get the day, full month name and time, and other years get the year with no
 * time.
 */
#include "base/when_text.h"

#include <gtest/gtest.h>

TEST(WhenText, Forms) {
    const LocalDate today{2024, 3, 1};
    struct Case {
        LocalTime moment;
        const char* text;
    };
    const Case cases[] = {
        {{2024, 3, 1, 9, 5}, "Today at 09:05"},
        {{2024, 2, 29, 9, 5}, "Yesterday at 09:05"},  // across a month end in a leap year
        {{2024, 2, 28, 23, 59}, "28 February at 23:59"},
        {{2024, 1, 5, 0, 0}, "5 January at 00:00"},
        {{2024, 3, 2, 9, 5}, "2 March at 09:05"},   // the future, this year
        {{2023, 3, 5, 14, 7}, "5 March 2023"},       // another year: no time
        {{2025, 12, 24, 8, 0}, "24 December 2025"},  // a future year
    };
    for (const Case& c : cases) EXPECT_EQ(when_text(c.moment, today), c.text) << c.text;
    // Yesterday is found across a year end, so 31 December 2023 is yesterday from 1 January 2024.
    EXPECT_EQ(when_text({2023, 12, 31, 22, 10}, {2024, 1, 1}), "Yesterday at 22:10");
}

TEST(WhenText, MonthNames) {
    const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
    for (uint32_t month = 1; month <= 12; ++month) EXPECT_EQ(month_name(month), names[month - 1]);
    // Months outside 1 to 12 clamp to the nearest end.
    EXPECT_EQ(month_name(0), "January");
    EXPECT_EQ(month_name(13), "December");
    EXPECT_EQ(month_name(UINT32_MAX), "December");
}
