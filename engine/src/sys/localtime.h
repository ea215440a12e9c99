#pragma once
// Windows file times as calendar times in the PC's current time zone, and the PC's clock in
// the form the wording of moments takes.

#include <cstdint>
#include <optional>

#include "base/times.h"
#include "base/when_text.h"

// The local calendar time of a file time, under the zone's rules for that date; a file time
// of 0, or one that cannot be converted, gives none.
std::optional<LocalTime> filetime_to_local_time(uint64_t file_time);

// The local calendar time of a Unix time in seconds; none when Windows cannot convert it.
std::optional<LocalTime> unix_to_local_time(uint64_t seconds);

// The PC's clock and current time zone.
LocalClock system_local_clock();
