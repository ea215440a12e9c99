/*
 * Tests format_bytes with its MB and GB steps, format_bytes_apart with its fall-back to exact byte
 * counts, the down-then-up pair text, and the MB/s and KB/s rate texts.
 */
#include "base/sizes.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(Sizes, FormatBytesStepsAtEachLimit) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // A MB is 1,048,576 bytes. Below 100 MB one decimal is shown, then none until 999.5 MB, then
    // GB with two decimals below 10, one below 100 and none above. For example, 52,428 bytes is
    // 0.04999 MB and reads "0 MB", while 52,429 is just over 0.05 and rounds to "0.1 MB".
    const Case cases[] = {
        {0, "0 MB"},
        {52'428, "0 MB"},
        {52'429, "0.1 MB"},
        {1'310'720, "1.2 MB"},  // exactly 1.25 MB: half to even
        {104'805'171, "99.9 MB"},
        {104'805'172, "100 MB"},
        {1'048'051'711, "999 MB"},
        {1'048'051'712, "0.98 GB"},
        {4'294'967'296, "4.00 GB"},
        {10'732'049'530, "9.99 GB"},
        {10'732'049'531, "10.0 GB"},
        {107'320'495'308, "99.9 GB"},
        {107'320'495'309, "100 GB"},
        {std::numeric_limits<uint64_t>::max(), "17179869184 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_bytes(c.bytes), c.text) << c.bytes;
}

// Two counts that differ never read the same: where the rounded figures would, both are in bytes.
TEST(Sizes, FormatBytesApartTellsDifferentCountsApart) {
    struct Case {
        uint64_t first, second;
        const char* first_text;
        const char* second_text;
    };
    // Counts that differ but would round to the same text are both shown exactly, with thousands
    // separators, as in 4,244,304 against 4,194,304 bytes; a count of one reads "byte".
    const Case cases[] = {
        {5 << 20, 4 << 20, "5.0 MB", "4.0 MB"},
        {(4 << 20) + 19, 4 << 20, "4,194,323 bytes", "4,194,304 bytes"},
        {(4 << 20) + 50'000, 4 << 20, "4,244,304 bytes", "4,194,304 bytes"},  // both 4.0 MB
        {(4 << 20) + 100'000, 4 << 20, "4.1 MB", "4.0 MB"},
        {6, 5, "6 bytes", "5 bytes"},
        {2, 1, "2 bytes", "1 byte"},
        {4 << 20, 4 << 20, "4.0 MB", "4.0 MB"},  // the same count reads the same
        {uint64_t(1) << 30, 16 << 20, "1.00 GB", "16.0 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_bytes_apart(c.first, c.second),
                  std::make_pair(std::string(c.first_text), std::string(c.second_text)))
            << c.first << " " << c.second;
}

TEST(Sizes, FormatSizePairIsDownThenUp) {
    EXPECT_EQ(format_size_pair(0, 52'429), "0 MB down, 0.1 MB up");
    EXPECT_EQ(format_size_pair(4'294'967'296, 104'805'172), "4.00 GB down, 100 MB up");
}

TEST(Sizes, FormatMb) {
    struct Case {
        double rate;
        const char* text;
    };
    // Rates are bytes per second on the same MB scale; negative, NaN and minus infinity read "0
    // MB/s", while plus infinity prints "inf".
    const Case cases[] = {
        {-5, "0 MB/s"},
        {0, "0 MB/s"},
        {52'428, "0 MB/s"},
        {52'429, "0.1 MB/s"},
        {104'805'171, "99.9 MB/s"},
        {104'805'172, "100 MB/s"},
        {std::nan(""), "0 MB/s"},
        {-std::numeric_limits<double>::infinity(), "0 MB/s"},
        {std::numeric_limits<double>::infinity(), "inf MB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_mb(c.rate), c.text) << c.rate;
}

TEST(Sizes, FormatKbMb) {
    struct Case {
        double rate;
        const char* text;
    };
    // KB/s uses 1,024 bytes and whole numbers, rounded half to even. At 1,023,488 bytes, which is
    // 999.5 KB, the text switches to MB with one decimal.
    const Case cases[] = {
        {-1, "0 KB/s"},
        {std::nan(""), "0 KB/s"},
        {511, "0 KB/s"},
        {512, "0 KB/s"},    // exactly 0.5 KB/s: half to even
        {1'536, "2 KB/s"},  // 1.5 KB/s
        {2'560, "2 KB/s"},  // 2.5 KB/s
        {52'429, "51 KB/s"},
        {1'023'487, "999 KB/s"},
        {1'023'488, "1.0 MB/s"},
        {104'805'172, "100 MB/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_kb_mb(c.rate), c.text) << c.rate;
}
