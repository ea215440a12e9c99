#include "base/times.h"

#include <limits>

namespace {
constexpr int64_t ticks_per_second = 10'000'000;
constexpr int64_t epoch_seconds = static_cast<int64_t>(unix_epoch_file_time / ticks_per_second);
}  // namespace

int64_t file_time_to_unix_seconds(uint64_t file_time) {
    return static_cast<int64_t>(file_time / ticks_per_second) - epoch_seconds;
}

uint64_t unix_seconds_to_file_time(int64_t seconds) {
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    if (seconds < -epoch_seconds) return 0;
    // Exact in unsigned arithmetic (modulo 2^64): the true sum lies between 0 and 2^64.
    const uint64_t since_1601 = static_cast<uint64_t>(seconds) + static_cast<uint64_t>(epoch_seconds);
    if (since_1601 > largest / ticks_per_second) return largest;
    return since_1601 * ticks_per_second;
}

int64_t day_number(int64_t year, uint32_t month, uint32_t day) {
    // Counted from 0000-03-01 in 400-year eras, so that the leap day ends each counted year.
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - 400 * era;
    const int64_t mp = month > 2 ? int64_t(month) - 3 : int64_t(month) + 9;
    const int64_t doy = (153 * mp + 2) / 5 + int64_t(day) - 1;
    const int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return 146097 * era + doe - 719468;
}

int64_t day_number(const LocalTime& time) { return day_number(time.year, time.month, time.day); }
