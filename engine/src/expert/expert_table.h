#pragma once
// The one record every expert-view pane is built into, and the number and time forms its
// builders share. A builder returns a finished table: every text ready, every number formatted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/times.h"
#include "base/ui_rows.h"

struct ExpertTable {
    std::string title;
    std::string lead;                   // one sentence under the title; often empty
    std::vector<std::string> sub_tabs;  // empty when the pane has none
    std::vector<ExpertFact> facts;
    std::vector<std::string> columns;
    std::vector<float> widths;  // fractions of the table's width, one per column, adding up to 1
    std::vector<ExpertTableRow> rows;
    std::string summary;
    std::vector<RowAction> buttons;
    std::string empty_text;  // shown when rows is empty; also the loading text
    uint64_t sub_tab = 0;    // index into sub_tabs
    bool filtered = false;   // the rows pass through the filter text
    bool idle = false;       // only the whole-PC card sets it

    // Field by field; widths compare as floats, so a width that is not a number never equals.
    bool operator==(const ExpertTable&) const = default;
};

// Sets columns and widths from weights, each divided by their sum.
void set_columns(ExpertTable& table, std::vector<std::string> columns, const std::vector<float>& weights);

// The number a cell shows, for sorting: a decimal (thousands commas allowed) or "0x" hex number,
// alone or followed by " %", " KB", " MB", " GB", " TB" or one of them with "/s" (sizes counted
// in bytes); none for any other text.
std::optional<double> expert_cell_number(std::string_view cell);

// Orders the rows by one column, stably: numbers by value before texts, texts ignoring case,
// empty cells last in either direction; a row short of the column counts as empty.
void sort_expert_rows(std::vector<ExpertTableRow>& rows, size_t column, bool descending);

// The facts of a card split into the left and right columns: each fact weighs 1 line plus its
// line feeds plus its length in bytes / 70; facts go left while twice the left height stays
// below the total, and once one goes right, all later ones do.
struct FactColumns {
    std::vector<ExpertFact> left;
    std::vector<ExpertFact> right;
};
FactColumns split_facts(const std::vector<ExpertFact>& facts);

// ---- Number and time forms ----

// "{} KB" rounded up to whole KB up to 1,048,575 bytes, format_bytes above.
std::string kb_text(uint64_t bytes);

// "0x1F": handles, access masks, base addresses, core masks.
std::string upper_hex_text(uint64_t value);

// "0x7ff6a": code addresses.
std::string lower_hex_text(uint64_t value);

// A share (1.0 = 100 %) in percent: "0%" below 0.05 %, "{:.1}%" below 9.95 %, else "{:.0}%";
// below 0 counts as 0.
std::string share_percent_text(double share);

// The share times 100, below 0 (or not a number) taken as 0.
double share_percent(double share);

// "1 thread" for exactly one, "{} threads" otherwise.
std::string counted_text(uint64_t count, std::string_view singular, std::string_view plural);

// Local date and time "2026-03-05 14:07"; the empty text when the time is absent.
std::string date_time_text(const std::optional<LocalTime>& time);

// A tri-state byte: 0 "No", 1 "Yes", anything else "Not readable".
std::string_view tri_state_text(uint8_t value);
