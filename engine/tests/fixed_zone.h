#pragma once
// Test helpers: a fixed time zone (UTC) for the texts that show local times.

#include <cstdint>
#include <optional>

#include "base/times.h"
#include "base/when_text.h"

// Unix seconds of a UTC date and time, and back: the tests' fixed zone is UTC.
inline uint64_t utc(int64_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute) {
    return static_cast<uint64_t>(day_number(year, month, day) * 86'400 + hour * 3'600 + minute * 60);
}

inline std::optional<LocalTime> utc_local(uint64_t t) {
    const int64_t days = static_cast<int64_t>(t / 86'400);
    // Civil date from a day number (days since 1970-01-01).
    const int64_t z = days + 719'468;
    const int64_t era = z / 146'097;
    const int64_t doe = z - era * 146'097;
    const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    const auto year = static_cast<uint32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    const uint64_t in_day = t % 86'400;
    return LocalTime{year, month, day, static_cast<uint32_t>(in_day / 3'600), static_cast<uint32_t>(in_day % 3'600 / 60)};
}


// A clock in UTC whose today is the given date.
inline LocalClock utc_clock(LocalDate today) {
    LocalClock clock;
    clock.local_time = [](uint64_t file_time) {
        return utc_local(static_cast<uint64_t>(file_time_to_unix_seconds(file_time)));
    };
    clock.today = today;
    return clock;
}
