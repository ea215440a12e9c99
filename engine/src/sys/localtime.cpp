#include "sys/localtime.h"

#include <limits>

#include "sys/clock.h"

std::optional<LocalTime> unix_to_local_time(uint64_t seconds) {
    constexpr uint64_t ticks_per_second = 10'000'000;
    constexpr uint64_t unix_epoch = 116'444'736'000'000'000ULL;  // 1970-01-01 as a file time
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    const uint64_t ticks = seconds > largest / ticks_per_second ? largest : seconds * ticks_per_second;
    return filetime_to_local_time(ticks > largest - unix_epoch ? largest : ticks + unix_epoch);
}

LocalClock system_local_clock() {
    LocalClock clock;
    clock.local_time = [](uint64_t file_time) { return filetime_to_local_time(file_time); };
    if (const std::optional<LocalTime> now = filetime_to_local_time(file_time_now()))
        clock.today = LocalDate{now->year, now->month, now->day};
    return clock;
}
