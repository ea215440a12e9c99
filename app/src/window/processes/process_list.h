#pragma once
// The Monitor page's process list as plain records: its rows, count line, nothing-matches line
// and sort state, built from a snapshot and the list's own state (search, sort, open lines,
// selection and focus), and the handlers of its keys, clicks and sort headers. No Qt here: the
// window's glue writes the result to MainWindow.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/carry_out.h"
#include "base/process_id.h"
#include "base/ui_rows.h"
#include "processes/row_order.h"
#include "processes/sampler.h"
#include "processes/search.h"
#include "processes/snapshot.h"
#include "window/shared/shell_calls.h"

// What the list remembers between samples.
struct ProcessListState {
    std::string search_text;
    SearchQuery query;
    bool nerd_out = false;
    SortColumn sort_column = SortColumn::None;
    bool sort_descending = false;
    std::set<std::string> expanded_lines;       // lines the user opened
    std::set<std::string> collapsed_in_search;  // lines the user closed while a search opened them
    std::optional<RowTarget> selected;
    std::optional<RowTarget> focused;
    bool scroll_to_selection = false;
    std::optional<PendingAction> pending;  // the action picked, waiting for its answer
    std::optional<LastOutcome> last_outcome;  // how the last action on the selected row went
    std::string detail_summary;  // the detail line's note: the detail card's size signature
    std::optional<RowTarget> blocker;  // the row the selected one waits on, shown by "Show {}"
};

// What a rebuild reads besides the state.
struct ProcessListInputs {
    const Snapshot* snapshot = nullptr;
    uint32_t own_pid = 0;
    const SeenKeySet* new_today = nullptr;
    const GrowingApps* growing = nullptr;
    const std::set<ProcessId>* lowered = nullptr;  // under a lower-priority action in force
    const std::set<ProcessId>* limited = nullptr;  // under a limit-cores action in force
    const std::map<std::string, std::string>* icons = nullptr;   // lower-cased program key -> image
    const std::map<std::string, int32_t>* chart_marks = nullptr;  // line key -> live-chart series
};

// A band of the list to bring into view, in pixels from the list's top.
struct ScrollBand {
    double top = 0;
    double height = 0;
    bool operator==(const ScrollBand&) const = default;
};

struct ProcessListPage {
    std::vector<ProcessRow> rows;
    std::string list_summary;  // "12 of 250 processes"
    std::string no_match_text;
    std::optional<size_t> detail_index;  // the detail line's row
    std::optional<ScrollBand> scroll;    // a new selection to bring into view
};

inline constexpr double process_row_height = 38;
inline constexpr double selection_band_height = 458;

// The texts of a share (0..1), a rate in bytes per second and a line's category heading.
std::string share_text(float share);
std::string rate_text(double bytes_per_second);
std::string category_word(AppKind kind);

// The rows of the list from the snapshot and the state. Clears the selection and the pending
// confirmation when the selected row is not among them, and the scroll request always. None
// without a snapshot.
std::optional<ProcessListPage> build_process_list(ProcessListState& state, const ProcessListInputs& in);

// One app line's row (kind 1).
ProcessRow build_line_row(const AppGroup& line, std::string note, bool expanded, bool selected,
                          const ProcessListState& state, const ProcessListInputs& in);

// The state of the PC in one sentence: "Reading what is running." before the first rates,
// then the phrase for the processor load given (a share, 0 to 1) and the memory phrase.
std::string load_sentence(const Snapshot& snapshot, float processor_load, bool has_rates);

// ---- Handlers ----

// What the window does after a handler changed the state.
struct ListEffect {
    bool handled = false;       // a key was used
    bool rebuild = false;       // build the list again
    bool scroll_focus = false;  // then bring the focused row into view
    bool wake_sampler = false;  // a new target wants fresh details now
};

// A click on a row (or Return): the focus moves there; the selection too, or closes when it
// was there already.
ListEffect change_selection(ProcessListState& state, RowTarget target);
// A pick of an action (1..10, the ActionKind number + 1) on a row: selects it and asks.
ListEffect select_process(ProcessListState& state, RowTarget target, int32_t pick);
// Shows a given line or process, opening its line for a process.
ListEffect select_row_key(ProcessListState& state, RowTarget target);
ListEffect clear_selection(ProcessListState& state);

// What a detail card command asks beyond the list: a page to show, a rule to make for an app
// line (its key and name), an app for the Disk and network page.
struct DetailCommandResult {
    ListEffect effect;
    std::optional<PageId> page;
    std::optional<RowTarget> rule_for;
    std::optional<std::string> rule_name;
    std::optional<std::string> traffic_app;
};
// 1..10 ask about that action, 40 makes a rule, 41 shows the line waited on, 42 opens the Disk
// and network page; any other code does nothing.
DetailCommandResult detail_command(ProcessListState& state, const Snapshot* snapshot, int32_t code);

// A sort header: a column outside 0..4 counts as 0; the sorting column flips its direction,
// another sorts ascending for 0 and descending for the figures.
ListEffect sort_by(ProcessListState& state, int32_t column);

// The search box's text, read as words only, or with filters while Nerd out is on.
ListEffect search_changed(ProcessListState& state, std::string text);
// Whether the search leaves out the line, or the process (pid not 0) within it.
bool search_hides(const ProcessListState& state, const Snapshot& snapshot, const RowTarget& target);
ListEffect set_list_nerd_out(ProcessListState& state, bool on);

// Opens or closes a line; while the search matches some of the line's processes, closing it
// keeps it closed for that search.
ListEffect toggle_group_expanded(ProcessListState& state, const Snapshot* snapshot, const std::string& key);

// The list's keys, as the key texts U+F700… of the toolkit ("" moves nothing but puts the
// focus on a row). `rows` are the rows shown.
ListEffect list_key_pressed(ProcessListState& state, const std::vector<ProcessRow>& rows, const Snapshot* snapshot,
                            std::string_view key);

// The band that brings the focused row into view: rows are 38 px high, the detail line
// detail_height; none without a focused row among them.
std::optional<ScrollBand> focus_band(const ProcessListState& state, const std::vector<ProcessRow>& rows,
                                     double detail_height);

