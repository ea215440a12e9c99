#pragma once
// The notification-area icon's rules for the per-sample refresh: the recent load that its
// tooltip names, and how often the working set may be trimmed.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

// The mean of the last up to three load fractions (oldest first) as a whole percent, clamped
// to 0..100, halves rounded up; none for an empty list, 0 for a mean that is not a number.
std::optional<uint32_t> recent_load_percent(std::span<const double> values);

// Whether the working set may be trimmed now: never twice within 10 seconds.
bool memory_trim_due(std::optional<std::chrono::steady_clock::time_point> last_trim,
                     std::chrono::steady_clock::time_point now);
