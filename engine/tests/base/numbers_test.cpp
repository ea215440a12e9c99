/*
 * Pins down the text helpers for shares, grouped counts and durations, and the float sort key,
 * with tables of inputs and expected strings.
 */
#include "base/numbers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(Numbers, PercentText) {
    struct Case {
        float share;
        const char* text;
    };
    // Zero, negative and NaN shares read "0%"; below 10% one decimal is kept and from 10% none, so
    // 0.0996, or 9.96%, rounds up to "10%".
    const Case cases[] = {
        {0.0f, "0%"},
        {0.0004f, "0%"},
        {-0.5f, "0%"},
        {std::nanf(""), "0%"},
        {0.034f, "3.4%"},
        {0.0125f, "1.2%"},  // 1.25: half to even
        {0.0996f, "10%"},
        {0.125f, "12%"},    // 12.5: half to even
        {0.375f, "38%"},
        {0.57f, "57%"},
        {2.5f, "250%"},     // no upper limit
    };
    for (const auto& c : cases) EXPECT_EQ(percent_text(c.share), c.text) << c.share;
}

TEST(Numbers, ThousandsText) {
    struct Case {
        uint64_t number;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {100000, "100,000"},
        {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) EXPECT_EQ(thousands_text(c.number), c.text) << c.number;
}

TEST(Numbers, DurationText) {
    // Ten thousand ticks make a millisecond, so one tick is 100 ns.
    constexpr uint64_t ms = 10'000;
    constexpr uint64_t s = 1000 * ms;
    constexpr uint64_t min = 60 * s;
    constexpr uint64_t h = 60 * min;
    struct Case {
        uint64_t ticks;
        const char* text;
    };
    // Under a minute, seconds keep three decimals, cut off rather than rounded; from a minute on,
    // seconds are whole and two-digit, and the 500 ms of the 3 min case is dropped.
    const Case cases[] = {
        {0, "0.000 s"},
        {9'999, "0.000 s"},
        {5 * s + 42 * ms, "5.042 s"},
        {59 * s + 999 * ms + 9'999, "59.999 s"},
        {min, "1 min 00 s"},
        {3 * min + 7 * s + 500 * ms, "3 min 07 s"},
        {2 * h + 5 * min + 9 * s, "2 h 05 min 09 s"},
        {100 * h, "100 h 00 min 00 s"},  // no days
    };
    for (const auto& c : cases) EXPECT_EQ(duration_text(c.ticks), c.text) << c.ticks;
}

TEST(Numbers, TotalOrderKey) {
    const float inf = std::numeric_limits<float>::infinity();
    const float ordered[] = {-std::numeric_limits<float>::quiet_NaN(), -inf, -1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, inf,
                             std::numeric_limits<float>::quiet_NaN()};
    // Keys rise strictly along the list, so -0 sorts below +0 and NaNs sit beyond the infinities
    // on the side of their sign.
    for (size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(total_order_key(ordered[i - 1]), total_order_key(ordered[i])) << i;
}
