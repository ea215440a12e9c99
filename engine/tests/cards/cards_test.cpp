/*
 * Tests reading card text into a CardLibrary and looking cards up by file name. parse_card_text is
 * checked on bad input through its error message, matched whole or by substring. test_card_library
 * builds libraries from good text, whose cards, defaults and index the later tests inspect, with
 * find_card run against that index.
 */
#include "cards/cards.h"

#include <gtest/gtest.h>

#include "test_cards.h"

namespace {
const char* const chrome_card = R"([[card]]
exe = ["chrome.exe"]
name = "Google Chrome"
what = "Web browser."
end = "care"
if_ended = "Every Chrome window closes."
)";
}  // namespace

// Most messages are matched by substring, since they carry position text around the part checked;
// whole marks messages that must match exactly.
TEST(Cards, ParseFailures) {
    struct Case {
        const char* text;
        const char* message_part;
        bool whole = false;  // the message is exactly message_part
    };
    // Verdict names are lower case only, so "Safe" fails with the full list. Duplicate names are
    // found ignoring case, across cards and within one card, and the message names the later
    // spelling.
    const Case cases[] = {
        {"[[card]]\nname = \"A\"\nwhat = \"B.\"\n", "missing field `exe`"},
        {"[[card]]\nexe = [\"a.exe\"]\nwhat = \"B.\"\n", "missing field `name`"},
        {"[[card]]\nexe = [\"a.exe\"]\nname = \"A\"\n", "missing field `what`"},
        {"[[card]]\nwhat = \"B.\"\n", "missing field `exe`"},  // the first missing one, in field order
        {"[[card]]\nexe = [\"a.exe\"]\nname = \"A\"\nwhat = \"B.\"\nend = \"Safe\"\n",
         "unknown variant `Safe`, expected one of `unknown`, `safe`, `care`, `never`"},
        {"[[card]]\nexe = [\"a.exe\"]\nname = \"A\"\nwhat = \"B.\"\nend = \"maybe\"\n", "unknown variant `maybe`"},
        {"[[card]]\nexe = [\"a.exe\"]\nname = 5\nwhat = \"B.\"\n", "invalid type: integer `5`, expected a string"},
        {"[[card]]\nexe = \"a.exe\"\nname = \"A\"\nwhat = \"B.\"\n", "expected a sequence"},
        {"title = \"x\"\n", "missing field `card`"},
        {"card = [[[\"a.exe\"], \"A\"]]\n", "invalid length 2, expected struct Card with 7 elements"},
        {"[[card]\nexe = []\n", "TOML parse error at line 1, column"},
        {"[[card]]\nexe = [\"chrome.exe\"]\nname = \"A\"\nwhat = \"B.\"\n\n[[card]]\nexe = [\"Chrome.exe\"]\n"
         "name = \"C\"\nwhat = \"D.\"\n",
         "two cards claim Chrome.exe", true},
        {"[[card]]\nexe = [\"a.exe\", \"A.EXE\"]\nname = \"A\"\nwhat = \"B.\"\n", "two cards claim A.EXE", true},
    };
    for (const auto& c : cases) {
        Result<CardLibrary> library = parse_card_text(c.text);
        ASSERT_FALSE(library.ok()) << c.text;
        if (c.whole) {
            EXPECT_EQ(library.error().message, c.message_part) << c.text;
        } else {
            EXPECT_NE(library.error().message.find(c.message_part), std::string::npos)
                << c.text << "\n gave: " << library.error().message;
        }
    }
}

TEST(Cards, ErrorShowsTheLineAndColumn) {
    Result<CardLibrary> library =
        parse_card_text("[[card]]\nexe = [\"a.exe\"]\nname = \"A\"\nwhat = \"B.\"\nend = \"Never\"\n");
    ASSERT_FALSE(library.ok());
    EXPECT_EQ(library.error().message.rfind("TOML parse error at line 5, column 7\n", 0), 0u)
        << library.error().message;
    EXPECT_NE(library.error().message.find("5 | end = \"Never\""), std::string::npos);
}

// Unknown keys, at the top and inside a card, are ignored; unset optional text defaults to empty
// and the verdict to Unknown.
TEST(Cards, DefaultsAndIgnoredKeys) {
    const CardLibrary library = test_card_library(
        "version = 3\n"
        "[[card]]\nexe = [\"a.exe\"]\nname = \"A\"\nwhat = \"B.\"\ncolour = \"red\"\n\n"
        "[[card]]\nexe = []\nname = \"Empty\"\nwhat = \"Never found.\"\nend = \"never\"\n"
        "recovery = \"R.\"\n");
    ASSERT_EQ(library.cards.size(), 2u);
    const Card& a = library.cards[0];
    EXPECT_EQ(a.end, EndVerdict::Unknown);
    EXPECT_EQ(a.more, "");
    EXPECT_EQ(a.if_ended, "");
    EXPECT_EQ(a.recovery, "");
    EXPECT_EQ(library.cards[1].end, EndVerdict::Never);
    EXPECT_EQ(library.cards[1].recovery, "R.");
    EXPECT_EQ(library.index.size(), 1u);  // the empty exe list adds no key
}

TEST(Cards, ArrayFormReadsFieldsInOrder) {
    // In array form the elements fill fields by position: exe, name, what, then "" for more and
    // "safe" for end; five of the seven fields are enough.
    const CardLibrary library = test_card_library("card = [[[\"a.exe\"], \"A\", \"What.\", \"\", \"safe\"]]\n");
    ASSERT_EQ(library.cards.size(), 1u);
    EXPECT_EQ(library.cards[0].name, "A");
    EXPECT_EQ(library.cards[0].end, EndVerdict::Safe);
}

// Lookup ignores case but nothing else: no trimming, no dropped extension, no path splitting, and
// an empty name finds nothing. Names with spaces, such as the second card's, are found.
TEST(Cards, FindCard) {
    const CardLibrary library = test_card_library(std::string(chrome_card) +
                                         "\n[[card]]\nexe = [\"memory compression\", \"system\"]\n"
                                         "name = \"M\"\nwhat = \"W.\"\n");
    struct Case {
        const char* name;
        const char* found;  // card name, or null
    };
    const Case cases[] = {
        {"chrome.exe", "Google Chrome"},
        {"CHROME.EXE", "Google Chrome"},
        {"Chrome.Exe", "Google Chrome"},
        {"Memory Compression", "M"},
        {"System", "M"},
        {"chrome", nullptr},
        {" chrome.exe", nullptr},
        {"C:\\Program Files\\chrome.exe", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const Card* card = find_card(library, c.name);
        if (c.found) {
            ASSERT_NE(card, nullptr) << c.name;
            EXPECT_EQ(card->name, c.found) << c.name;
        } else {
            EXPECT_EQ(card, nullptr) << c.name;
        }
    }
}

TEST(Cards, IndexUsesFullUnicodeLowerCasing) {
    // "İ" lower-cases to "i" + U+0307, so the card is found under that key; a name whose only
    // capital is not ASCII is looked up unchanged.
    const CardLibrary library = test_card_library("[[card]]\nexe = [\"\xC4\xB0nfo.exe\"]\nname = \"I\"\nwhat = \"W.\"\n");
    EXPECT_EQ(library.index.count("i\xCC\x87nfo.exe"), 1u);
    EXPECT_EQ(find_card(library, "\xC4\xB0nfo.exe"), nullptr);
    // With ASCII capitals present the name is lower-cased in full and reaches the index key.
    EXPECT_NE(find_card(library, "\xC4\xB0NFO.exe"), nullptr);
}
