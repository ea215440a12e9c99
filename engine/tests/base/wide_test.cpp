/*
 * Checks the UTF-16 and UTF-8 converters in both directions. Plain and multi-byte text passes
 * through unchanged, while ill-formed input of either kind becomes replacement characters instead
 * of failing. A text built with append_utf8 from code points in every plane survives a round trip.
 */
#include "base/wide.h"

#include <gtest/gtest.h>

TEST(Wide, Utf16ToUtf8) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // Each bad surrogate gives one replacement and the unit after it is kept, so a high surrogate
    // that is not followed by a low one does not swallow the next character.
    const Case cases[] = {
        {u"", ""},
        {u"svchost.exe", "svchost.exe"},
        {u"Ä€", "\xC3\x84\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},            // lone high surrogate
        {std::u16string{char16_t(0xDC00), u'a'}, "\xEF\xBF\xBD" "a"},    // lone low surrogate
        {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBD" "x"},    // high not followed by low
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.in), c.out);
}

TEST(Wide, Utf8ToUtf16) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    // The replacement counts show the decoder's rules: an overlong two-byte form gives one
    // replacement per byte, and so does an encoded surrogate. A sequence cut short gives a single
    // replacement, whether the text ends there or an ASCII byte follows.
    const Case cases[] = {
        {"", u""},
        {"C:\\Windows", u"C:\\Windows"},
        {"\xC3\x84\xE2\x82\xAC", u"Ä€"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF" "b", u"a\uFFFDb"},                 // invalid byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},              // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},    // encoded surrogate
        {"\xE2\x82", u"\uFFFD"},                    // cut short at the end
        {"\xE2\x82" "a", u"\uFFFDa"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.in), c.out) << c.in;
}

TEST(Wide, NulTerminatedForWindows) {
    const std::u16string w = utf8_to_utf16("abc");
    // Reading index 3 of c_str checks that the result carries a terminating zero, as calls
    // expecting a terminated wide string need.
    EXPECT_EQ(w.c_str()[3], u'\0');
}

TEST(Wide, RoundTripKeepsEveryPlane) {
    std::string text;
    // The code points take one, two, three and four UTF-8 bytes, up to the highest code point, so
    // surrogate pairs are exercised in both directions.
    for (char32_t cp : {U'a', U'\u00E9', U'\u4E2D', U'\U00010348', U'\U0010FFFF'}) append_utf8(text, cp);
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
}
