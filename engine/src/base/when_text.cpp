/*
 * Words a local moment relative to today's date: a two-digit clock for today, yesterday or any day
 * of the current year, and a day, month name and year otherwise.
 */
#include "base/when_text.h"

#include <fmt/format.h>

#include <algorithm>

std::string_view month_name(uint32_t month) {
    static constexpr std::string_view names[] = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
    return names[std::clamp<uint32_t>(month, 1, 12) - 1];
}

std::string when_text(const LocalTime& moment, const LocalDate& today) {
    const std::string clock = fmt::format("{:02}:{:02}", moment.hour, moment.minute);
    // For a moment of 5 March 2023 at 14:07 and today 7 March 2023, days is 2 and the year
    // matches, so the result is "5 March at 14:07".
    const int64_t days = day_number(today.year, today.month, today.day) - day_number(moment);
    if (days == 0) return "Today at " + clock;
    if (days == 1) return "Yesterday at " + clock;
    if (moment.year == today.year) return fmt::format("{} {} at {}", moment.day, month_name(moment.month), clock);
    return fmt::format("{} {} {}", moment.day, month_name(moment.month), moment.year);
}
