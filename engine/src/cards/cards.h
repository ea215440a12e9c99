#pragma once
// The built-in card library: what each known program is, whether ending it is a good idea,
// what happens if it is ended and what it does about unsaved work.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"

enum class EndVerdict { Unknown, Safe, Care, Never };

struct Card {
    std::vector<std::string> exe;  // file names as the library writes them
    std::string name;
    std::string what;
    std::string more;
    EndVerdict end = EndVerdict::Unknown;
    std::string if_ended;
    std::string recovery;
};

// Lets the index be searched with a string_view, without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct CardLibrary {
    std::vector<Card> cards;
    // Lower-cased file name (full Unicode lower-casing) to its card's position in `cards`.
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> index;
};

// The library text compiled into the program.
std::string_view card_library_text();

// Parses a library text; the error's message is the text that names what is wrong and where.
Result<CardLibrary> parse_card_text(std::string_view text);

// Parses the built-in library.
Result<CardLibrary> parse_card_library();

// Parses the built-in library, or stops the program: the library is part of the build, so a
// failure here is a defect and no partial library may be used.
std::shared_ptr<const CardLibrary> load_card_library();

// The card for a file name as Windows' process list shows it ("chrome.exe", "System"), or null.
// Exact on the whole name; lower-cased first only when it holds an ASCII capital.
const Card* find_card(const CardLibrary& library, std::string_view file_name);
