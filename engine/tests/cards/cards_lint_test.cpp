// Checks the built-in card library against the rules its writers follow.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "base/unicode.h"
#include "base/wide.h"
#include "cards/cards.h"

namespace {

// Counts code points, not bytes: each next_code_point call moves pos past one whole UTF-8
// sequence, so a two-byte letter adds 1. The length limits in the first test are measured this
// way.
size_t char_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

// getline splits on '\n' and drops it, so the final newline gives no empty last line, while a
// blank line between blocks gives an empty string; Layout relies on both.
std::vector<std::string> text_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A section line is "# ", 51 to 67 dashes, one space and a non-empty title. The dashes start at
// index 2, so dashes_end - 2 is their count: with 60 dashes, line[62] must be the space. A line of
// dashes only fails, as find_first_not_of returns npos.
bool is_section_line(const std::string& line) {
    if (line.rfind("# -", 0) != 0) return false;
    const size_t dashes_end = line.find_first_not_of('-', 2);
    if (dashes_end == std::string::npos || line[dashes_end] != ' ') return false;
    const size_t dashes = dashes_end - 2;
    return dashes >= 51 && dashes <= 67 && dashes_end + 1 < line.size();
}

}  // namespace

TEST(CardLibraryLint, ParsesAndKeepsEveryContentRule) {
    Result<CardLibrary> parsed = parse_card_library();
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const CardLibrary& library = *parsed;
    ASSERT_FALSE(library.cards.empty());

    // field points at a Card string member, so one loop covers all five text fields; key only
    // labels failures.
    struct Limit {
        const char* key;
        std::string Card::*field;
        size_t max;
        bool required;
    };
    const Limit limits[] = {
        {"name", &Card::name, 40, true},        {"what", &Card::what, 90, true},
        {"more", &Card::more, 260, false},      {"if_ended", &Card::if_ended, 110, true},
        {"recovery", &Card::recovery, 160, false},
    };
    for (const Card& card : library.cards) {
        const std::string who = card.name.empty() ? "(no name)" : card.name;
        EXPECT_FALSE(card.exe.empty()) << who;
        EXPECT_NE(card.end, EndVerdict::Unknown) << who << ": every card states its verdict";
        for (const std::string& exe : card.exe) {
            // Compares against full Unicode lower-casing, so a capital outside ASCII fails as well
            // as an ASCII one.
            EXPECT_EQ(exe, unicode_lower(exe)) << who << ": file names are written in lower case";
            EXPECT_EQ(exe.find_first_of("\\/"), std::string::npos) << who << ": " << exe;
        }
        for (const Limit& limit : limits) {
            const std::string& value = card.*limit.field;
            if (limit.required) {
                EXPECT_FALSE(value.empty()) << who << ": " << limit.key;
            }
            // An empty optional field has nothing more to check; an empty required one has already
            // failed above.
            if (value.empty()) continue;
            EXPECT_LE(char_count(value), limit.max) << who << ": " << limit.key;
            if (limit.field != &Card::name) {
                EXPECT_EQ(value.back(), '.') << who << ": " << limit.key;
            }
            // Catches a spaced hyphen, a double hyphen and two multi-byte UTF-8 sequences; a
            // hyphen inside a word passes.
            for (const char* dash : {" - ", "--", "\xE2\x80\x93", "\xE2\x80\x94"}) {
                EXPECT_EQ(value.find(dash), std::string::npos) << who << ": " << limit.key << " uses a dash";
            }
        }
    }
}

// Checks the raw text line by line: the header, one blank line, then blocks that are either a
// section line or a "[[card]]" line with its key lines, one blank line apart.
TEST(CardLibraryLint, Layout) {
    const std::string_view text = card_library_text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (unsigned char c : text) EXPECT_LT(c, 0x80) << "the library is plain ASCII";
    EXPECT_EQ(text.find('\\'), std::string_view::npos) << "no escapes";

    const std::vector<std::string> lines = text_lines(text);
    size_t i = 0;
    while (i < lines.size() && !lines[i].empty() && lines[i][0] == '#') ++i;
    // The header is the run of leading lines that begin with '#'.
    EXPECT_EQ(i, 18u) << "an 18-line header comment";
    ASSERT_LT(i, lines.size());
    EXPECT_TRUE(lines[i].empty());
    ++i;

    // Keys may be left out but not repeated or reordered: each search starts after the last key
    // found, so exe, what, end passes, while what, exe fails because exe is not found after what.
    const std::vector<std::string> key_order = {"exe", "name", "what", "more", "end", "if_ended", "recovery"};
    while (i < lines.size()) {
        if (is_section_line(lines[i])) {
            ++i;
        } else {
            ASSERT_EQ(lines[i], "[[card]]") << "line " << i + 1;
            ++i;
            size_t next_key = 0;
            for (; i < lines.size() && !lines[i].empty(); ++i) {
                // Without " = " the substr takes the whole line; the next assert stops the test
                // before that key is used.
                const std::string key = lines[i].substr(0, lines[i].find(" = "));
                ASSERT_NE(lines[i].find(" = "), std::string::npos) << "line " << i + 1;
                size_t k = next_key;
                while (k < key_order.size() && key_order[k] != key) ++k;
                ASSERT_LT(k, key_order.size()) << "line " << i + 1 << ": key out of order or unknown";
                next_key = k + 1;
            }
        }
        // After a block the next line must be blank and the one after it non-empty, so a blank
        // line at the end or two in a row fails; a section line is a block too, so a blank follows
        // it.
        if (i == lines.size()) break;
        ASSERT_TRUE(lines[i].empty()) << "line " << i + 1 << ": one blank line between blocks";
        ++i;
        ASSERT_LT(i, lines.size()) << "the text ends with the last card's last line";
        ASSERT_FALSE(lines[i].empty()) << "line " << i + 1 << ": a single blank line";
    }
}

// Counts "[[card]]" lines under each section line in the raw text. The expected counts sum to 418,
// the parsed card count checked at the end, so both views must agree.
TEST(CardLibraryLint, SectionsInOrderWithTheirCards) {
    struct Section {
        const char* title;
        size_t cards;
    };
    const Section expected[] = {
        {"Windows core", 19},         {"Windows, the rest of it", 94}, {"Windows apps", 14},
        {"Windows security", 10},     {"Browsers", 21},                {"Chat and meetings", 14},
        {"Office and documents", 20}, {"Cloud storage", 9},            {"Passwords", 3},
        {"Music and video", 17},      {"Pictures and design", 18},     {"Games and launchers", 27},
        {"Graphics cards", 13},       {"Hardware makers", 30},         {"Antivirus", 13},
        {"Network and remote", 19},   {"Utilities", 10},               {"Developer tools", 52},
        {"Servers and databases", 9}, {"Virtual machines", 6},
    };
    std::vector<std::string> titles;
    std::vector<size_t> counts;
    for (const std::string& line : text_lines(card_library_text())) {
        if (is_section_line(line)) {
            // is_section_line puts the dashes from index 2 up to the first space after them, so
            // the title is everything past that space.
            titles.push_back(line.substr(line.find(' ', 2) + 1));
            counts.push_back(0);
        } else if (line == "[[card]]") {
            ASSERT_FALSE(counts.empty()) << "a card before the first section";
            ++counts.back();
        }
    }
    ASSERT_EQ(titles.size(), std::size(expected));
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i], expected[i].title);
        EXPECT_EQ(counts[i], expected[i].cards) << expected[i].title;
    }
    Result<CardLibrary> parsed = parse_card_library();
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->cards.size(), 418u);
}

// Looks every exe up as written and in ASCII upper case; the check fails if either lookup lands on
// any other card.
TEST(CardLibraryLint, EveryFileNameFindsItsCard) {
    Result<CardLibrary> parsed = parse_card_library();
    ASSERT_TRUE(parsed.ok());
    for (const Card& card : parsed->cards) {
        for (const std::string& exe : card.exe) {
            std::string upper = exe;
            // Shifts only a to z by 32, which is enough since Layout keeps the text ASCII.
            for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            EXPECT_EQ(find_card(*parsed, exe), &card) << exe;
            EXPECT_EQ(find_card(*parsed, upper), &card) << upper;
        }
    }
}
