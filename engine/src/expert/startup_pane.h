#pragma once
// The expert view's startup pane: every startup entry with where it lives and what it runs.

#include <string>
#include <string_view>
#include <vector>

#include "expert/expert_table.h"

// One startup item as the pane shows it; `id` names the kind of place and the key, folder,
// task or service it lives in.
struct ExpertStartupRow {
    std::string name;
    std::string id;
    std::string command;
    bool on = false;
    bool operator==(const ExpertStartupRow&) const = default;
};

// Name, where, runs, "On" or "Off"; muted when off.
ExpertTableRow startup_entry_row(const ExpertStartupRow& entry);

ExpertTable build_startup_pane(const std::vector<ExpertStartupRow>& entries, std::string_view filter_text);
