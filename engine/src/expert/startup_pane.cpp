/*
 * Lists the startup entries whose name, place or command match the filter text, one row each with
 * off entries muted (tone 3), and counts the rows that passed.
 */
#include "expert/startup_pane.h"

#include <fmt/format.h>

#include "processes/search.h"

ExpertTableRow startup_entry_row(const ExpertStartupRow& entry) {
    return {{entry.name, entry.id, entry.command, entry.on ? "On" : "Off"}, "", entry.on ? 0 : 3};
}

ExpertTable build_startup_pane(const std::vector<ExpertStartupRow>& entries, std::string_view filter_text) {
    ExpertTable table;
    table.title = "Where each entry lives";
    set_columns(table, {"Name", "Where", "Runs", "State"}, {14, 30, 30, 5});
    table.filtered = true;
    table.empty_text = "The list is not read yet, or nothing matches.";
    for (const ExpertStartupRow& e : entries)
        if (text_matches_query(filter_text, {e.name, e.id, e.command})) table.rows.push_back(startup_entry_row(e));
    // Counts the filtered rows, not all entries: 1 gives "1 entry.", while 0 or 2 give "0
    // entries." or "2 entries.".
    table.summary = table.rows.size() == 1 ? "1 entry." : fmt::format("{} entries.", table.rows.size());
    return table;
}
