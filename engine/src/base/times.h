#pragma once
// Calendar maths: Windows file times and Unix time, local calendar times and day numbers.

#include <cstdint>

// 100-ns ticks from 1601-01-01 to 1970-01-01 (UTC).
constexpr uint64_t unix_epoch_file_time = 116'444'736'000'000'000ULL;

// A calendar time in the PC's current time zone.
struct LocalTime {
    uint32_t year = 0;
    uint32_t month = 0;  // 1 to 12
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    bool operator==(const LocalTime&) const = default;
};

// Whole seconds since 1970-01-01 UTC (negative before), rounded down.
int64_t file_time_to_unix_seconds(uint64_t file_time);

// The file time of a Unix time; before 1601 gives 0, past the range the largest file time.
uint64_t unix_seconds_to_file_time(int64_t seconds);

// Days since 1970-01-01 (day 0) of a date in the proleptic Gregorian calendar;
// month 1 to 12, day 1 to 31.
int64_t day_number(int64_t year, uint32_t month, uint32_t day);
int64_t day_number(const LocalTime& time);
