#pragma once
// What a page asks of the shell: another page, a refresh of another page's rows, a change to the
// process list. The shell fills one for the View; pages call it instead of reaching up or
// sideways, so calls run one way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/ui_rows.h"

// A row of the process list: its line's key and its pid (0 for the line itself).
struct RowTarget {
    std::string key;
    uint32_t pid = 0;
    bool operator==(const RowTarget&) const = default;
};

// A change to the process list's state, made in this field order. A caller that needs another
// order, or a page switch between two steps, makes two calls.
struct ListChange {
    std::optional<std::string> expand_line;  // open this line's members
    bool clear_hiding_search = false;        // a search that would hide `select` is emptied
    std::optional<RowTarget> select;         // select this row
    int32_t action = 0;                      // 1..10: then open that action's question on it
    bool clear_selection = false;
    std::optional<bool> nerd_out;            // the search reads the expert view's filters, or not
};

// What follows a choice on the detail card: the Disk and network page on an app, a new rule for
// an app, and the page to show.
struct CardFollowUp {
    std::optional<std::string> traffic_app;
    std::optional<RowTarget> rule_for;
    std::string rule_name;
    std::optional<PageId> page;
};

// Another page whose rows or data a change on this page made stale.
enum class Refresh { ProcessList, ActionLog, ExpertView, HistoryChart, HistoryHeader, HistoryKeepDays, Report };

struct ShellCalls {
    std::function<void(PageId page)> switch_page;
    std::function<void(Refresh what)> refresh;
    std::function<void(const ListChange& change)> change_process_list;
    std::function<void(const CardFollowUp& follow)> follow_card;
    std::function<void(double position)> move_history_cursor;  // 0..1 across the History chart
    std::function<void(bool on)> set_nerd_out;                  // turn the expert view on or off
    std::function<void(bool on)> nerd_out_changed;              // the expert view tells the Settings switch
    std::function<void()> show_alerted_app;
    std::function<bool(const std::string& title, const std::string& text)> balloon;
};
