/*
 * Pairs each row record's name with one string of its field names, and fields_of finds that string
 * by comparing names. A caller gets the whole string back and must split it at spaces itself to
 * get single role names. The table is inline, so every file that includes this header sees one
 * shared array.
 */
#pragma once
// Every row record's fields, in their order: the role names its lists show to QML.

#include <cstring>

// One table entry; both members point at string literals, so nothing needs freeing and the text
// lasts for the whole program.
struct RowNames {
    // Matched exactly and case by case with strcmp in fields_of.
    const char* record;
    // Long lists are split over adjacent literals that the compiler joins, so each piece but the
    // last must end with a space, as "gpu_idle " does before "growing".
    const char* fields;  // separated by spaces
};

// clang-format off
inline const RowNames row_names[] = {
    {"ProcessRow", "actionable chart_mark count cpu_level cpu_idle current disk_idle expandable expanded gpu_idle "
                   "growing has_children has_icon has_window kind limited lowered no_memory new_today paused pid "
                   "selected not_responding cpu disk gpu icon initial key note memory name pid_text"},
    {"DetailPanel", "outcome_kind asks_twice confirming verdict focus_cancel if_ended notes more title notice outcome "
                    "state_notes question hang verdict_word what"},
    {"DetailFactRow", "label value is_path"},
    {"RowAction", "label code suggested"},
    {"NavItem", "label glyph page"},
    {"LicenceSection", "heading subheading body"},
    {"HistoryRow", "kind has_icon idle selected processor_text disk_text gpu_text icon initial key memory_text "
                   "name network_text"},
    {"TrafficRow", "a_idle b_idle c_idle has_icon picked kind figure_a figure_b figure_c detail icon initial key name"},
    {"ActionLogRow", "note status text time undo_label id is_entry has_error"},
    {"RuleRow", "waiting id on act acts amount amounts fired minutes resource who"},
    {"WindowRow", "subtitle initial key badge1 badge2 title icon kind has_icon badge1_alert badge2_alert "
                  "minimised_or_hidden selected"},
    {"StartupRow", "switchable has_icon kind on location icon id initial maker name running"},
    {"LockedHolderRow", "has_icon pid actions holds icon initial name role"},
    {"SummaryRow", "has_graph caption graph note value"},
    {"SummaryPartRow", "level headline key title detail note"},
    {"SummaryNavRow", "key title level"},
    {"PartSection", "title subtitle rows"},
    {"PartRow", "label value note tone"},
    {"OverviewSection", "action status action_note action_label meters title subtitle busiest note cores"},
    {"OverviewMeter", "label now note level has_stats stats graph has_graph"},
    {"MeterStats", "lowest_text highest_text min_text max_text now_pos min_pos max_pos mark_pos"},
    {"CoreBar", "label value second_value has_second_value"},
    {"SpeedResultRow", "delay download upload when"},
    {"SpeedVerdictRow", "text kind"},
    {"BenchView", "options history tiles notes steps start_text option_label spare_text description notice "
                  "live_value live_unit stage detail latest selected step step_progress has_result running"},
    {"BenchTile", "value label note unit"},
    {"BenchHistoryRow", "text when"},
    {"BenchNote", "text kind"},
    {"ChartCardRow", "title chart detail value"},
    {"LegendRow", "name detail category label_width width x y"},
    {"ChartTick", "text y"},
    {"TimeLabel", "text placement x"},
    {"MemorySegment", "label kind width x dark_text"},
    {"MemoryFact", "label value note"},
    {"CursorMarker", "category y"},
    {"MarkerLabel", "label offset"},
    {"MomentShare", "name value category"},
    {"ExpertTableRow", "cells key tone"},
    {"ExpertFact", "label value tone"},
};
// clang-format on

// The fields of a record named in the table, or null.
inline const char* fields_of(const char* record) {
    // A linear scan in table order; the first entry whose name matches is returned, so a name
    // listed twice would always give its first entry.
    for (const RowNames& names : row_names) {
        // strcmp needs record to be a non-null, zero-terminated string; a null record is undefined
        // behaviour, not a miss.
        if (std::strcmp(names.record, record) == 0) return names.fields;
    }
    // Reached for any name the table lacks, including one that differs only in case, such as
    // "processrow".
    return nullptr;
}
