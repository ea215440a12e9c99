#pragma once
// Short local time stamps against today: "09:05", "Tue 23:59", "3 Mar 14:00".

#include <cstdint>
#include <optional>
#include <string>

#include "base/times.h"
#include "base/when_text.h"

// The local time of Unix seconds on the clock; none when it cannot be converted.
std::optional<LocalTime> local_time_of_unix(uint64_t unix_seconds, const LocalClock& clock);

// The time of day alone today; the weekday's short name and the time 1 to 6 days before today;
// otherwise the day, the month's short name and the time. Empty when the time cannot be
// converted.
std::string format_day_and_time(uint64_t unix_seconds, const LocalClock& clock);

// "Mon" .. "Sun" of a day number (day 0, 1970-01-01, was a Thursday).
const char* weekday_short_name(int64_t day_number);
// "Jan" .. "Dec"; 0 gives "Jan", above 12 "Dec".
const char* month_short_name(uint32_t month);
