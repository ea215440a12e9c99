#pragma once
// Small texts that rows and keys are made of.

#include <cstdint>
#include <string>
#include <string_view>

// The first letter or digit of a name, upper-cased ("ß" gives "SS"), shown where a program has
// no icon; "?" when the name has none.
std::string name_initial(std::string_view text);

// A signed number as decimal text: "-" before a negative number, no other sign, no padding.
std::string int_text(int64_t value);

// The search key of a text: its letters and digits only, in Unicode lower case.
std::string fold_for_search(std::string_view text);
