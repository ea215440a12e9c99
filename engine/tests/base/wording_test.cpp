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

TEST(Wording, CompareFolded) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"apple", "Apple", 0},
        {"Zebra", "apple", 1},
        {"Note", "Notepad", -1},          // a prefix comes first
        {"", "", 0},
        {"\u1e9e", "SS", 1},              // capital sharp s lowers to one ß, not to "ss"
        {"\u00c9t\u00e9", "\u00e9T\u00c9", 0},
        {"e", "\u00e9", -1},              // accents stay
        {"\u0130", "i\u0307", 0},         // İ lowers to i and a dot above
        {"\u03a3", "\u03c3", 0},          // no final-sigma rule for a lone letter
        {"b", "A", 1},
    };
    for (const Case& c : cases) {
        const int got = compare_folded(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
        const int back = compare_folded(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(Wording, ArticleBeforeANumber) {
    struct Case {
        uint64_t number;
        const char* article;
    };
    const Case cases[] = {
        {0, "a"},    {1, "a"},     {4, "a"},      {8, "an"},      {11, "an"},    {12, "a"},
        {18, "an"},  {80, "an"},   {86, "an"},    {110, "a"},     {118, "a"},    {180, "a"},
        {800, "an"}, {1100, "a"},  {8000, "an"},  {11000, "an"},  {18500, "an"}, {110000, "a"},
        {16, "a"},   {800000, "an"}, {8000000, "an"}, {11000000, "an"},
    };
    for (const Case& c : cases) EXPECT_EQ(article_for(c.number), c.article) << c.number;
}
