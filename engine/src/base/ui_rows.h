#pragma once
// The rows that page models build and the window shows, as plain records (no Qt). Texts are
// UTF-8; an image is its URL text.
#include <cstdint>
#include <string>
#include <vector>

// One button of a row: its text, the code passed back with the row when pressed, and whether
// it is the one to offer first.
struct RowAction {
    std::string label;
    int32_t code = 0;
    bool suggested = false;
    bool operator==(const RowAction&) const = default;
};

// ---- Locked files page ----

// One program that holds the looked-up path.
struct LockedHolderRow {
    bool has_icon = false;
    int32_t pid = 0;
    std::vector<RowAction> actions;
    std::string holds;    // what it holds of a folder; empty for a file
    std::string icon;     // image URL; empty without an icon
    std::string initial;  // shown in place of a missing icon
    std::string name;
    std::string role;  // the kind of holder and the program's description
    bool operator==(const LockedHolderRow&) const = default;
};
