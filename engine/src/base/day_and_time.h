#pragma once
// Short local time stamps against today: "09:05", "Tue 23:59", "3 Mar 14:00".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/times.h"

// Turns Unix seconds into the local calendar time, or none when it cannot.
using LocalTimeOf = std::function<std::optional<LocalTime>(uint64_t unix_seconds)>;

// The time of day alone today; the weekday's short name and the time 1 to 6 days before today;
// otherwise the day, the month's short name and the time. Empty when to_local fails. Only the
// date of today counts.
std::string format_day_and_time(uint64_t unix_seconds, const LocalTimeOf& to_local, const LocalTime& today);

// "Mon" .. "Sun" of a day number (day 0, 1970-01-01, was a Thursday).
const char* weekday_short_name(int64_t day_number);
// "Jan" .. "Dec"; 0 gives "Jan", above 12 "Dec".
const char* month_short_name(uint32_t month);
