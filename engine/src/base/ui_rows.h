#pragma once
// The row records that the page models build and the window's list models show: plain values
// with field-by-field equality. An image is a URL text ("image://icons/<lower-cased path>");
// empty means none.

#include <cstdint>
#include <string>

// ---- Startup page ----

// One line of the Startup page: a group heading (kind 0), an entry (1), the question under an
// entry that waits for an answer (2) or the notice under an entry (3).
struct StartupRow {
    bool switchable = false;  // the entry's switch may be used
    bool has_icon = false;
    int32_t kind = 0;
    bool on = false;
    std::string location;  // how it starts, then the maker and the entry's note
    std::string icon;
    std::string id;       // the entry's id (also on its question and notice rows)
    std::string initial;  // first letter or digit of the name, upper-cased; "?" when none
    std::string maker;    // what the program is; the question on a question row
    std::string name;     // display name; the heading; the notice text
    std::string running;  // "Running now, 120 MB" or empty
    bool operator==(const StartupRow&) const = default;
};
