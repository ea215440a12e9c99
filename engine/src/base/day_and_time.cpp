/*
 * Turns Unix seconds into short local stamps measured against the clock's today. The clock's
 * local_time converts a file time, and the gap in day numbers picks the form of the stamp.
 */
#include "base/day_and_time.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

const char* weekday_short_name(int64_t day_number) {
    static constexpr const char* names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Day 0 was a Thursday, index 3. Adding 7 before the last modulo keeps negative days in range:
    // day -1 gives ((-1) + 7 + 3) % 7 = 2, "Wed".
    return names[((day_number % 7) + 7 + 3) % 7];
}

const char* month_short_name(uint32_t month) {
    static constexpr const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names[std::clamp<uint32_t>(month, 1, 12) - 1];
}

std::optional<LocalTime> local_time_of_unix(uint64_t unix_seconds, const LocalClock& clock) {
    if (!clock.local_time) return std::nullopt;
    // Seconds beyond the int64 range are clamped so that the cast cannot turn negative.
    const auto seconds = static_cast<int64_t>(std::min<uint64_t>(unix_seconds, std::numeric_limits<int64_t>::max()));
    return clock.local_time(unix_seconds_to_file_time(seconds));
}

std::string format_day_and_time(uint64_t unix_seconds, const LocalClock& clock) {
    const std::optional<LocalTime> local = local_time_of_unix(unix_seconds, clock);
    if (!local) return {};
    const LocalDate& today = clock.today;
    const std::string time_of_day = fmt::format("{:02}:{:02}", local->hour, local->minute);
    if (local->year == today.year && local->month == today.month && local->day == today.day) return time_of_day;
    const int64_t day = day_number(*local);
    const int64_t days_before = day_number(today.year, today.month, today.day) - day;
    // Future times and times a week or more back fall through to the day-and-month form.
    if (days_before >= 1 && days_before <= 6) return fmt::format("{} {}", weekday_short_name(day), time_of_day);
    return fmt::format("{} {}", fmt::format("{} {}", local->day, month_short_name(local->month)), time_of_day);
}
