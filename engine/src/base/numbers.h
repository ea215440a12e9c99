#pragma once
// Number forms shared by the detail texts, the report and the console modes. Roundings go
// half to even on the exact binary value.

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

// a + b, or the largest value when the sum does not fit: counters summed from outside readings
// never wrap.
constexpr uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A float's place in the IEEE total order (-NaN < -inf < ... < -0 < +0 < ... < +inf < NaN), as
// an integer that compares the same way.
constexpr int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<int32_t>::max() : bits;
}
constexpr int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<int64_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<int64_t>::max() : bits;
}

// A share (1.0 = 100 %) as "0%", "3.4%" below 9.95 %, else "57%". Negative and not-a-number
// shares count as 0; there is no upper limit.
std::string percent_text(float share);

// Decimal digits with "," between groups of three: 1234567 gives "1,234,567".
std::string thousands_text(uint64_t number);

// A duration in 100-ns units as "2 h 05 min 09 s", "3 min 07 s" or "5.042 s".
std::string duration_text(uint64_t ticks);
