#pragma once
// Small texts that rows and keys are made of.

#include <cstdint>
#include <string>
#include <string_view>

struct Error;

// The first letter or digit of a name, upper-cased ("ß" gives "SS"), shown where a program has
// no icon; "?" when the name has none.
std::string name_initial(std::string_view text);

// Orders two names ignoring case: each character is replaced by its full lower-case mapping
// (ASCII letters by ASCII folding), then the code points compare in order, a prefix first.
// Negative when a comes first, 0 when equal, positive otherwise. Accents and widths count.
int compare_folded(std::string_view a, std::string_view b);

// A signed number as decimal text: "-" before a negative number, no other sign, no padding.
std::string int_text(int64_t value);

// The search key of a text: its letters and digits only, in Unicode lower case.
std::string fold_for_search(std::string_view text);

// The article read before a number said aloud: "an" for 8, 11, 18, 80-89, 800-899, 8,000,
// 11,000, 18,000 and so on (a vowel sound first), "a" otherwise.
std::string_view article_for(uint64_t number);

// What a failed open says: "<what> did not open: <why> (error N).", the reason's own stop
// dropped and the code left out when it is 0.
std::string did_not_open_text(std::string_view what, const Error& error);
