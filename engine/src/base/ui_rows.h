#pragma once
// Row records that the engine's page models fill and the window shows. Plain C++ without Qt,
// so the engine and the app share one definition.

#include <cstdint>
#include <string>
#include <vector>

// ---- The expert view's records ----

// One row of an expert table: one display text per column, the key handed back when the row
// is clicked (empty where rows are not clickable), and how it is drawn (0 plain, 1 marked,
// 2 warning, 3 muted).
struct ExpertTableRow {
    std::vector<std::string> cells;
    std::string key;
    int32_t tone = 0;
    bool operator==(const ExpertTableRow&) const = default;
};

// A label and value pair of an expert card; the value may hold line breaks.
struct ExpertFact {
    std::string label;
    std::string value;
    int32_t tone = 0;
    bool operator==(const ExpertFact&) const = default;
};

// A button under a pane: its text, the code passed to the action callback, and whether it is
// the emphasised one.
struct RowAction {
    std::string label;
    int32_t code = 0;
    bool suggested = false;
    bool operator==(const RowAction&) const = default;
};
