#pragma once
// Case folding and character classes of UTF-8 text.
//
// Two kinds of folding that must never be mixed up:
// - ASCII-only (ascii_*): file names, process names and paths, compared as Windows does for the
//   names the program looks for; other characters compare byte for byte.
// - Full Unicode lower-casing (unicode_lower): keys and sort texts stored or ordered in lower
//   case, the card index and the search text. It follows Unicode's default full mapping with the
//   final-sigma rule, byte for byte the same in every build.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// ASCII-only folding.
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);
bool ascii_iends_with(std::string_view text, std::string_view suffix);
// The first position at or after `from` where `word` occurs ignoring ASCII case, or npos.
// An empty word is found at `from` when that is within the text.
size_t ascii_ifind(std::string_view text, std::string_view word, size_t from = 0);

// Full Unicode lower-casing: "İ" gives "i̇" (i and U+0307), a capital sigma that ends a word gives
// "ς". Each invalid UTF-8 sequence becomes U+FFFD.
std::string unicode_lower(std::string_view text);
// The full lower- or upper-case mapping of one character on its own (one to three characters;
// "ß" upper-cases to "SS"). No final sigma: a lone "Σ" gives "σ".
std::u32string unicode_lower_char(char32_t cp);
std::u32string unicode_upper_char(char32_t cp);

// Unicode's White_Space property: tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t cp);
// The text less white space at both ends, or at its end only.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
// The pieces between runs of white space; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

// Unicode's Uppercase and Lowercase properties (which also hold for a few non-letters such as
// "Ⅻ" and "Ⓐ"; title-case letters such as "ǅ" have neither).
bool is_uppercase_letter(char32_t cp);
bool is_lowercase_letter(char32_t cp);
// Unicode's Alphabetic property: letters, letter numbers and the marks that spell sounds.
bool is_alphabetic(char32_t cp);
// General categories Nd, Nl and No: digits, letter numbers ("Ⅻ") and other numbers ("½").
bool is_numeric(char32_t cp);
