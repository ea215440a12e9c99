/*
 * Builds two expert tables: the raw holders of the last locked-file check, and the sections a
 * saved report gains. build_holders_pane uses holder_kind_word for its Kind cell, so an app type
 * of 3 shows as "A service (3)". A null check gives an empty table that asks for a check.
 * build_report_sections_pane only lists the section names it is given.
 */
#include "expert/holders_pane.h"

#include <fmt/format.h>

std::string holder_kind_word(uint32_t app_type) {
    switch (app_type) {
        case 0: return "Only the file said";
        case 1: return "A window";
        case 2: return "Other windows";
        case 3: return "A service";
        case 4: return "Explorer";
        case 5: return "A console program";
        case 1000: return "Windows needs it";
        default: return "Not known";
    }
}

// A null check returns before any summary is set, so only the prompt shows. The Started cell stays
// empty when the holder has no start time or no local_time converter was given. The Files cell
// counts that holder's paths. The summary gives the count of files asked about, and adds a note
// when the check was cut short.
ExpertTable build_holders_pane(const LockedResult* check, const LocalTimeOf& local_time) {
    ExpertTable table;
    table.title = "Holders, inside";
    set_columns(table, {"PID", "Program", "Kind", "Service", "Started", "Files"}, {3, 10, 7, 5, 6, 3});
    if (!check) {
        table.empty_text = "Check a file or folder first.";
        return table;
    }
    for (const HolderRecord& h : check->holders) {
        const std::string started =
            h.start_time != 0 && local_time ? date_time_text(local_time(h.start_time)) : std::string();
        table.rows.push_back({{std::to_string(h.pid), h.app_name,
                               fmt::format("{} ({})", holder_kind_word(h.app_type), h.app_type), h.service_name, started,
                               std::to_string(h.paths.size())},
                              "",
                              0});
    }
    table.summary = fmt::format("{} asked about{}.", counted_text(check->files_checked, "file", "files"),
                                check->truncated ? ", the folder had more" : "");
    table.empty_text = "Nothing holds it.";
    return table;
}

// No columns and no empty text are set here. Each section becomes a fact labelled "Added", in the
// order given.
ExpertTable build_report_sections_pane(const std::vector<std::string>& sections) {
    ExpertTable table;
    table.title = "The report, with the detail";
    table.lead = "While Nerd out is open, a saved report carries these sections too.";
    for (const std::string& s : sections) table.facts.push_back({"Added", s, 0});
    return table;
}
