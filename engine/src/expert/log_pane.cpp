/*
 * Turns action-log entries into expert-table rows. build_log_pane lists them newest first and
 * keeps only the rows whose finished cells match the filter. The search therefore runs on the
 * shown text, such as the hex error and the formatted time, not on the raw fields.
 */
#include "expert/log_pane.h"

#include <fmt/format.h>

#include "processes/search.h"

ExpertTableRow log_entry_row(const LogEntry& entry, const std::function<std::string(uint32_t)>& message,
                             const LocalTimeOf& local_time) {
    // An entry with no action shows "change". Otherwise only the part of the action name before
    // the first ':' is kept; a name without ':' stays whole, because find returns npos.
    std::string action = "change";
    if (entry.action) {
        action = action_name(entry.action->kind, entry.action->number);
        action = action.substr(0, action.find(':'));
    }
    // The image, a space, then the pids separated by spaces. Example: image "app.exe" with pids 12
    // and 40 gives "app.exe 12 40". With no pids the cell ends in a space.
    std::string files = entry.image;
    files += ' ';
    for (size_t i = 0; i < entry.pids.size(); ++i) files += (i > 0 ? " " : "") + std::to_string(entry.pids[i].pid);
    ExpertTableRow row;
    row.cells = {std::to_string(entry.id),
                 date_time_text(local_time ? local_time(entry.when) : std::nullopt),
                 std::move(action),
                 std::move(files),
                 entry.error != 0 ? fmt::format("{}: {}", upper_hex_text(entry.error), message ? message(entry.error) : "")
                                  : "",
                 entry.rule != 0 ? fmt::format("rule {}", entry.rule) : "",
                 entry.undoes != 0 ? fmt::format("undoes {}", entry.undoes) : ""};
    // Only entries with a non-zero error get tone 2. The error cell shows the code in upper-case
    // hex, then the message; with no message function, nothing follows the colon.
    row.tone = entry.error != 0 ? 2 : 0;
    return row;
}

ExpertTable build_log_pane(const std::vector<LogEntry>& entries, std::string_view filter_text,
                           const std::function<std::string(uint32_t)>& message, const LocalTimeOf& local_time,
                           OwnSystem system) {
    ExpertTable table;
    table.title = "The log, as kept";
    set_columns(table,
                {"#", "When", "Action", "File and processes",
                 system == OwnSystem::Linux ? "Error code" : "Windows' error", "Rule", "Undo"},
                {4, 11, 10, 18, 30, 6, 8});
    table.empty_text = "Nothing in the log, or nothing matches.";
    table.filtered = true;
    // The vector is read from its end, so the entry stored last becomes the first row.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        ExpertTableRow row = log_entry_row(*it, message, local_time);
        if (text_matches_query(filter_text, row.cells)) table.rows.push_back(std::move(row));
    }
    return table;
}

