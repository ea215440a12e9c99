#pragma once
// Moments in words for the user ("Today at 09:05", "5 March 2023"), and the local clock that
// callers hand to the code that words them (sys/localtime gives the PC's).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/times.h"

// A local calendar date.
struct LocalDate {
    uint32_t year = 0;
    uint32_t month = 0;  // 1 to 12
    uint32_t day = 0;
};

// What wording needs of the calendar: a file time (100-ns units since 1601, UTC) as local
// time, or none; and today's local date.
struct LocalClock {
    std::function<std::optional<LocalTime>(uint64_t file_time)> local_time;
    LocalDate today;
};

// "January" to "December"; 0 counts as January and above 12 as December.
std::string_view month_name(uint32_t month);

// "Today at 09:05", "Yesterday at 09:05", "5 March at 14:07" in today's year, else
// "5 March 2023" (no time). Days are counted on the calendar, so the future falls under the
// last two forms.
std::string when_text(const LocalTime& moment, const LocalDate& today);
