/*
 * Formats shares as percentages, integers with thousands commas, and 100-ns tick counts as
 * durations, all through fmt.
 */
#include "base/numbers.h"

#include <cmath>

#include <fmt/format.h>

std::string percent_text(float share) {
    if (std::isnan(share) || share < 0.0f) share = 0.0f;
    // The product is taken in single precision, then compared and printed exactly as held.
    const float product = share * 100.0f;
    const double percent = static_cast<double>(product);
    // Below 0.05 the one-decimal form would show 0.0, and near 9.95 it would reach 10.0, so those
    // bounds switch the form.
    if (percent < 0.05) return "0%";
    if (percent < 9.95) return fmt::format("{:.1f}%", percent);
    return fmt::format("{:.0f}%", percent);
}

std::string thousands_text(uint64_t number) {
    const std::string digits = fmt::format("{}", number);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left, counting this one, are a multiple of three: 1234567
        // gets commas at i=1 and i=4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string duration_text(uint64_t ticks) {
    constexpr uint64_t per_ms = 10'000;
    constexpr uint64_t per_second = 1000 * per_ms;
    constexpr uint64_t per_minute = 60 * per_second;
    constexpr uint64_t per_hour = 60 * per_minute;
    const uint64_t hours = ticks / per_hour;
    // Each part is the remainder below the next larger unit: 637,500,000 ticks gives 0 h, 1 min, 3
    // s and 750 ms, shown as "1 min 03 s".
    const uint64_t minutes = ticks % per_hour / per_minute;
    const uint64_t seconds = ticks % per_minute / per_second;
    const uint64_t ms = ticks % per_second / per_ms;
    if (hours > 0) return fmt::format("{} h {:02} min {:02} s", hours, minutes, seconds);
    if (minutes > 0) return fmt::format("{} min {:02} s", minutes, seconds);
    return fmt::format("{}.{:03} s", seconds, ms);
}
