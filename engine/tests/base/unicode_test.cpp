#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wide.h"

namespace {
std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) append_utf8(out, cp);
    return out;
}
}  // namespace

TEST(Unicode, AsciiFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("SvcHost.EXE"), "svchost.exe");
    EXPECT_EQ(ascii_lower("ÄÖ-Setup.EXE"), "ÄÖ-setup.exe");
    EXPECT_EQ(ascii_lower("A\xFF" "B"), "a\xFF" "b");

    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"svchost.exe", "SVCHOST.EXE", true},
        {"", "", true},
        {"explorer.exe", "explorer.ex", false},
        {"İ", "i", false},  // full folding would make these close; ASCII folding never does
        {"Ä", "ä", false},
        {"K", "\u212A", false},  // the Kelvin sign lower-cases to "k" only under full folding
        {"@", "`", false},        // 0x40 and 0x60 differ by the case bit but are not letters
        {"[", "{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Unicode, AsciiPrefixSuffixAndFind) {
    EXPECT_TRUE(ascii_istarts_with("C:\\WINDOWS\\System32\\svchost.exe", "c:\\windows\\"));
    EXPECT_FALSE(ascii_istarts_with("C:\\Win", "c:\\windows\\"));
    EXPECT_TRUE(ascii_iends_with("Setup.EXE", ".exe"));
    EXPECT_FALSE(ascii_iends_with("exe", ".exe"));
    EXPECT_TRUE(ascii_iends_with("", ""));

    struct Case {
        std::string text, word;
        size_t from, found;
    };
    const auto none = std::string_view::npos;
    const Case cases[] = {
        {"C:\\Program Files\\WindowsApps\\x.exe", "\\windowsapps\\", 0, 16},
        {"C:\\Program Files\\WindowsApps\\x.exe", "\\windowsapps\\", 17, none},
        {"abcABC", "abc", 1, 3},
        {"abc", "abcd", 0, none},
        {"abc", "", 0, 0},
        {"abc", "", 3, 3},
        {"abc", "", 4, none},
        {"ÄBC", "äbc", 0, none},
        {"xÄbc", "BC", 0, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_ifind(c.text, c.word, c.from), c.found) << c.text << " / " << c.word;
}

TEST(Unicode, FullLowerCasing) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"Microsoft Edge", "microsoft edge"},
        {"ΟΔΟΣ", "οδος"},                  // final sigma
        {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
        {"ΟΔΟΣΑ", "οδοσα"},                // a cased letter follows
        {"Σ", "σ"},                        // nothing cased before it
        {"1Σ", "1σ"},
        {"ΟΔΟΣ.", "οδος."},                // "." is case-ignorable, then the end
        {"ΟΔΟΣ.Α", "οδοσ.α"},              // ignorable, then a cased letter
        {"Α.Σ", "α.ς"},                    // the ignorable is skipped looking back too
        {"ΑΣ\xFF", "ας\uFFFD"},            // U+FFFD is not cased
        {"İ", "i\u0307"},                  // one to two characters
        {"İSTANBUL", "i\u0307stanbul"},
        {"Ä", "ä"},
        {"ß", "ß"},
        {"\u1E9E", "ß"},                   // capital sharp s
        {"\u01C5", "\u01C6"},              // title-case Dž
        {"\u212A", "k"},                   // the Kelvin sign becomes ASCII
        {"\u216B", "\u217B"},              // Roman numeral twelve
        {"\U00010400", "\U00010428"},      // Deseret, four bytes in UTF-8
        {"Windows-Dienst ÖFFNEN: Task-Host", "windows-dienst öffnen: task-host"},
        {"A\xFF" "B", "a\uFFFD" "b"},      // invalid byte
        {"\xC3" "A", "\uFFFD" "a"},        // lead byte without its continuation
        {"\xE2\x82", "\uFFFD"},            // cut short at the end
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

TEST(Unicode, SingleCharacterMappings) {
    struct Case {
        char32_t cp;
        std::u32string lower, upper;
    };
    const Case cases[] = {
        {U'a', U"a", U"A"},
        {U'Z', U"z", U"Z"},
        {U'1', U"1", U"1"},
        {U'ß', U"ß", U"SS"},
        {U'Σ', U"σ", U"Σ"},
        {U'ς', U"ς", U"Σ"},
        {U'İ', U"i\u0307", U"İ"},
        {U'ǅ', U"ǆ", U"Ǆ"},
        {U'\u0149', U"\u0149", U"\u02BCN"},                 // ŉ
        {U'\u0390', U"\u0390", U"\u0399\u0308\u0301"},      // three characters
        {U'\u0101', U"\u0101", U"\u0100"},                  // pairs at every second code point
        {U'\u0100', U"\u0101", U"\u0100"},
        {U'\U0001E922', U"\U0001E922", U"\U0001E900"},      // Adlam
        {U'\uFFFD', U"\uFFFD", U"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unicode_lower_char(c.cp), c.lower) << utf8(std::u32string(1, c.cp));
        EXPECT_EQ(unicode_upper_char(c.cp), c.upper) << utf8(std::u32string(1, c.cp));
    }
}

TEST(Unicode, WhiteSpaceProperty) {
    for (char32_t cp : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028,
                        0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(is_white_space(cp)) << std::hex << static_cast<uint32_t>(cp);
    // Zero-width space, the Mongolian vowel separator, the byte-order mark and the ASCII
    // separators 0x1C to 0x1F are not White_Space.
    for (char32_t cp : {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x41, 0x200B, 0x180E, 0xFEFF, 0xFFFD, 0x10FFFF, 0x110000})
        EXPECT_FALSE(is_white_space(cp)) << std::hex << static_cast<uint32_t>(cp);
}

TEST(Unicode, SplitAtWhiteSpace) {
    struct Case {
        std::string in;
        std::vector<std::string_view> pieces;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"cpu>5  chrome", {"cpu>5", "chrome"}},
        {"a\u3000b\u00A0c", {"a", "b", "c"}},
        {"\u3000\u3000name:Äbc\u00A0", {"name:Äbc"}},
        {"x\u2028y\u0085z\u200Bw", {"x", "y", "z\u200Bw"}},
        {"a\xFF" "b \xC2", {"a\xFF" "b", "\xC2"}},  // invalid bytes are not white space
        {"\xC2\xA0", {}},                         // but a whole U+00A0 is
    };
    for (const auto& c : cases) EXPECT_EQ(split_white_space(c.in), c.pieces) << c.in;
}

TEST(Unicode, TrimWhiteSpace) {
    struct Case {
        std::string in, both, end;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \u3000 ", "", ""},
        {"Contoso Ltd.", "Contoso Ltd.", "Contoso Ltd."},
        {"\u00A0 Contoso  Ltd. \u3000", "Contoso  Ltd.", "\u00A0 Contoso  Ltd."},
        {"\tsvc\n", "svc", "\tsvc"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // a lone 0xA0 byte is not U+00A0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.both) << c.in;
        EXPECT_EQ(trim_white_space_end(c.in), c.end) << c.in;
    }
}

TEST(Unicode, LetterAndNumberClasses) {
    struct Case {
        char32_t cp;
        bool upper, lower, alphabetic, numeric;
    };
    const Case cases[] = {
        {U'A', true, false, true, false},
        {U'z', false, true, true, false},
        {U'5', false, false, false, true},
        {U'_', false, false, false, false},
        {U'Ä', true, false, true, false},
        {U'ß', false, true, true, false},
        {U'ǅ', false, false, true, false},     // title case is neither upper nor lower
        {U'ª', false, true, true, false},      // feminine ordinal: a lower-case letter of category Lo
        {U'ʰ', false, true, true, false},      // modifier letter
        {U'中', false, false, true, false},
        {U'Ⅻ', true, false, true, true},       // letter number
        {U'½', false, false, false, true},     // other number
        {U'²', false, false, false, true},
        {U'٣', false, false, false, true},     // Arabic-Indic digit three
        {U'Ⓐ', true, false, true, false},      // circled letter: a symbol with letter properties
        {U'\u0345', false, true, true, false}, // combining ypogegrammeni
        {U'\u0E31', false, false, true, false},// Thai vowel sign: a mark that spells a sound
        {U'\u0301', false, false, false, false},
        {U'\U00010400', true, false, true, false},
        {U'\uFFFD', false, false, false, false},
        {char32_t(0x10FFFF), false, false, false, false},
        {char32_t(0x110000), false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string name = utf8(std::u32string(1, c.cp));
        EXPECT_EQ(is_uppercase_letter(c.cp), c.upper) << name;
        EXPECT_EQ(is_lowercase_letter(c.cp), c.lower) << name;
        EXPECT_EQ(is_alphabetic(c.cp), c.alphabetic) << name;
        EXPECT_EQ(is_numeric(c.cp), c.numeric) << name;
    }
}
