#include "base/wording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Wording, NameInitial) {
    struct Case {
        const char* text;
        const char* initial;
    };
    const Case cases[] = {
        {"notepad", "N"},
        {"  7zip", "7"},
        {"\u00dfen", "SS"},          // sharp s upper-cases to two letters
        {"...!!", "?"},
        {"", "?"},
        {"(\u00e9t\u00e9)", "\u00c9"},
        {"\u00b5Torrent", "\u039c"},  // micro sign upper-cases to capital mu
        {"\u00aa", "\u00aa"},         // alphabetic from U+00AA on, with no upper case
        {"\u00b2x", "\u00b2"},        // numeric from U+00B2 on
        {"\u00a9 Maker", "M"},        // a symbol is passed over
        {"\xff" "abc", "A"},          // an invalid byte is passed over
    };
    for (const Case& c : cases) EXPECT_EQ(name_initial(c.text), c.initial) << c.text;
}

TEST(Wording, IntText) {
    EXPECT_EQ(int_text(0), "0");
    EXPECT_EQ(int_text(66054), "66054");
    EXPECT_EQ(int_text(-42), "-42");
    EXPECT_EQ(int_text(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(int_text(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}
