#include "base/text.h"
#include "base/unicode.h"

#include <gtest/gtest.h>

TEST(Text, TruncateCharsCountsCodePoints) {
    struct Case {
        std::string text;
        size_t n;
        std::string out;
    };
    const Case cases[] = {
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6"},  // three two-byte characters
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
        {"", 3, ""},
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},  // a four-byte character stays whole
        {"a\xFF" "bc", 2, "a\xFF"},                    // an invalid byte counts as one character
    };
    for (const auto& c : cases) EXPECT_EQ(truncate_chars(c.text, c.n), c.out) << c.text << " " << c.n;
}

TEST(Text, TrimWhiteSpace) {
    struct Case {
        std::string text;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  Intel Core i7 \n", "Intel Core i7"},
        {"a b", "a b"},
        {"\xC2\xA0" "x" "\xE3\x80\x80", "x"},       // no-break space, ideographic space
        {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},   // zero-width space is not white space
        {"\xC2\x85" "x" "\xE2\x80\xA9", "x"},       // next line, paragraph separator
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.out) << c.text;
}

TEST(Text, CharCount) {
    EXPECT_EQ(char_count(""), 0u);
    EXPECT_EQ(char_count("Zo\u00eb \u2026"), 5u);
    EXPECT_EQ(char_count("\xF0\x9F\x98\x80"), 1u);
    EXPECT_EQ(char_count("a\xFF"), 2u);  // an invalid byte counts once
}

TEST(Text, ValidUtf8AroundTheEightByteSteps) {
    // Faults placed before, on and after an eight-byte boundary, so the ASCII fast path must hand over.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"abcdefgh", true},
        {"abcdefg\xC3\xA9", true},            // a two-byte letter across the first boundary
        {"abcdefghijklmnop\xE2\x82\xAC", true},
        {"abcdefg\xEF\xBF\xBD", true},        // U+FFFD spelled out
        {"abcdefgh\x80", false},              // a lone continuation byte right after a step
        {"abcdefg\xC3", false},               // cut off at the end
        {"abc\xFFxyzabcdefgh", false},        // inside the first word
        {"abcdefghijklmno\xC0\xAF", false},   // an overlong slash
        {"abcdefgh\xED\xA0\x80", false},      // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}
