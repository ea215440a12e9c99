/*
 * Turns the sampled snapshot's app lines into the rows of the process list, and handles the list's
 * clicks, keys, sorting and search. build_process_list filters each line through the query and
 * orders the kept lines. It then emits, per line, an optional kind heading, the line row, the
 * detail row under the selected target and, for expanded lines, one member row per shown process.
 * The handlers only change ProcessListState and return a ListEffect, which the next build reads.
 * list_key_pressed and focus_band walk the rows of an earlier build, so those rows must come from
 * build_process_list.
 */
#include "window/processes/process_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/unicode.h"
#include "base/wording.h"
#include "processes/hang.h"
#include "processes/line_filter.h"
#include "processes/marks.h"
#include "settings/tray.h"

namespace {

bool below_display(double share) { return std::max(share, 0.0) * 100 < 0.05; }

struct Figures {
    float cpu = 0;
    double disk = 0;
    std::optional<float> gpu;
    std::optional<uint64_t> memory;  // none where the system gave no figure
};

void set_figures(ProcessRow& row, const Figures& f) {
    row.cpu = share_text(f.cpu);
    row.disk = rate_text(f.disk);
    row.gpu = f.gpu ? share_text(*f.gpu) : std::string();
    row.memory = memory_text(f.memory);
    row.cpu_idle = below_display(f.cpu);
    // The square root lifts small loads so they stay visible: a share of 0.25 draws at 0.5. An
    // idle figure draws at 0.
    row.cpu_level = row.cpu_idle ? 0.0 : std::sqrt(std::clamp(static_cast<double>(f.cpu), 0.0, 1.0));
    // Idle below 0.05 of 1,048,576 bytes per second: 50,000 B/s gives about 0.048, so it is idle.
    row.disk_idle = std::max(f.disk, 0.0) / 1'048'576 < 0.05;
    row.gpu_idle = !f.gpu || below_display(*f.gpu);
    // A missing figure and a zero figure both count as no memory.
    row.no_memory = f.memory.value_or(0) == 0;
}

// A process is matched by pid and start time together, so a later process reusing the pid does not
// match. A null set never matches.
bool holds(const std::set<ProcessId>* set, const ProcessInfo& process) {
    return set && set->count(ProcessId{process.pid, process.start_time}) > 0;
}

// These two gathering lines take no actions (see actionable below).
bool is_gathering_line(std::string_view key) { return key == "::windows" || key == "::services"; }

// The not-responding sentence of a process with a wait chain.
std::string hang_sentence(const std::vector<AppGroup>& lines, const std::string& key, const WaitChain& chain) {
    // A name is looked up only when the hang names a pid; otherwise hang_note gets an empty name.
    const HangKind kind = hang_kind(chain);
    const std::string name = kind.pid != 0 ? process_name_by_pid(lines, kind.pid, key) : std::string();
    return hang_note(kind.kind, kind.found, name);
}

// A one-member line leads with that member whatever lead_pid says; otherwise the member with
// lead_pid leads, and null when none has it.
const ProcessInfo* lead_process(const AppGroup& line) {
    if (line.members.size() == 1) return &line.members.front();
    for (const ProcessInfo& member : line.members)
        if (member.pid == line.lead_pid) return &member;
    return nullptr;
}

// Only the lead's wait chain gets the full sentence; a chain on any other member gives the general
// window sentence.
std::optional<std::string> line_hang_note(const std::vector<AppGroup>& lines, const AppGroup& line) {
    const ProcessInfo* lead = lead_process(line);
    if (lead && lead->wait_chain) return hang_sentence(lines, line.key, *lead->wait_chain);
    for (const ProcessInfo& member : line.members)
        if (member.wait_chain) return std::string("One of its windows is not responding.");
    return std::nullopt;
}

// The wording follows the total: searching gives "3 of 40 processes" or "1 of 1 process",
// otherwise "40 processes".
std::string count_text(size_t count, size_t total, bool searching) {
    const char* word = total == 1 ? "process" : "processes";
    return searching ? fmt::format("{} of {} {}", count, total, word) : fmt::format("{} {}", total, word);
}

// A pid of 0 names the line itself rather than one of its members.
bool is_target(const std::optional<RowTarget>& target, const std::string& key, uint32_t pid) {
    return target && target->key == key && target->pid == pid;
}

// Points into the snapshot's apps, so it lives only as long as that snapshot.
struct KeptLine {
    const AppGroup* line;
    LineMatch match;
};

}  // namespace

std::string share_text(float share) { return percent_text(share); }
std::string rate_text(double bytes_per_second) { return format_mb(bytes_per_second); }

std::string category_word(AppKind kind) {
    switch (kind) {
    case AppKind::Apps: return "Apps";
    case AppKind::Background: return "Background";
    case AppKind::Windows: return "Windows";
    }
    // Reached only for a value outside the three cases.
    return "Apps";
}

// Flags that describe the whole line (window, not responding, limited, lowered) are set when any
// member has them. Paused needs every member suspended. Expandable needs at least two members. The
// icon is found by the lower-cased image path.
ProcessRow build_line_row(const AppGroup& line, std::string note, bool expanded, bool selected,
                          const ProcessListState& state, const ProcessListInputs& in) {
    ProcessRow row;
    set_figures(row, {line.cpu_share, line.io_bytes_per_sec, line.gpu_share, shown_memory(line)});
    row.key = line.key;
    row.name = std::string(line_shown_name(line));
    row.initial = name_initial(row.name);
    row.note = std::move(note);
    if (in.icons && line.image_path) {
        const auto found = in.icons->find(unicode_lower(*line.image_path));
        if (found != in.icons->end()) {
            row.icon = found->second;
            row.has_icon = true;
        }
    }
    row.count = static_cast<int32_t>(line.members.size());
    row.expandable = row.count >= 2;
    row.expanded = expanded;
    row.selected = selected;
    row.kind = 1;
    if (state.nerd_out && line.lead_pid != 0) row.pid_text = fmt::format("{}", line.lead_pid);
    // Neither the gathering lines nor the line led by this program's own process offer actions.
    row.actionable = !is_gathering_line(line.key) && line.lead_pid != in.own_pid;
    // Starts true only for a non-empty line, so an empty line is never shown paused.
    row.paused = !line.members.empty();
    for (const ProcessInfo& member : line.members) {
        row.has_window = row.has_window || !member.window_titles.empty();
        row.not_responding = row.not_responding || member.wait_chain != nullptr;
        row.paused = row.paused && member.suspended;
        row.limited = row.limited || holds(in.limited, member);
        row.lowered = row.lowered || holds(in.lowered, member);
    }
    row.new_today = in.new_today && seen_contains(*in.new_today, line.key);
    row.growing = in.growing && in.growing->count(line.key) > 0;
    return row;
}

std::optional<ProcessListPage> build_process_list(ProcessListState& state, const ProcessListInputs& in) {
    // The only case without a page; an empty sample still gives one.
    if (!in.snapshot) return std::nullopt;
    const std::vector<AppGroup>& lines = in.snapshot->apps;
    const bool searching = !state.query.words.empty() || !state.query.filters.empty();

    std::vector<KeptLine> kept;
    // Lines the query rejects are dropped here, so headings, counts and rows all see only kept
    // lines.
    for (const AppGroup& line : lines)
        if (std::optional<LineMatch> match = filter_line(line, state.query)) kept.push_back({&line, std::move(*match)});

    const SortColumn column = state.sort_column;
    const bool descending = state.sort_descending;
    if (column != SortColumn::None) {
        // A stable sort keeps the sample's order among lines that compare equal.
        std::stable_sort(kept.begin(), kept.end(), [&](const KeptLine& a, const KeptLine& b) {
            return line_comes_before(*a.line, *b.line, column, descending);
        });
    } else if (descending) {
        for (auto run = kept.begin(); run != kept.end();) {
            // The run ends at the first line whose kind differs from the run's first line.
            const auto end = std::find_if(run, kept.end(), [&](const KeptLine& k) { return k.line->kind != run->line->kind; });
            std::reverse(run, end);
            run = end;
        }
    }

    // The latest start among each pid's children.
    std::unordered_map<uint32_t, uint64_t> latest_child;
    // Self-parented processes are skipped. A pid with no children has no entry, and a new entry
    // starts at zero.
    for (const AppGroup& line : lines)
        for (const ProcessInfo& process : line.members)
            if (process.parent_pid != process.pid) {
                uint64_t& latest = latest_child[process.parent_pid];
                latest = std::max(latest, process.start_time);
            }
    // Headings count kept lines, not processes.
    std::map<AppKind, size_t> per_category;
    for (const KeptLine& k : kept) ++per_category[k.line->kind];

    ProcessListPage page;
    std::vector<ProcessRow>& rows = page.rows;
    rows.reserve(kept.size() + 4);
    size_t total = 0;
    size_t matched = 0;
    // The total covers every member of every line, filtered or not. matched counts only the
    // members of kept lines.
    for (const AppGroup& line : lines) total += line.members.size();

    // The detail row takes the summary left by the last detail model, and its position is what
    // later marks a selection as shown.
    const auto add_detail_line = [&](const std::string& key) {
        ProcessRow detail;
        detail.kind = 3;
        detail.key = key;
        detail.note = state.detail_summary;
        page.detail_index = rows.size();
        rows.push_back(std::move(detail));
    };

    for (size_t i = 0; i < kept.size(); ++i) {
        const AppGroup& line = *kept[i].line;
        const LineMatch& match = kept[i].match;
        // Headings appear only when no sort column is set, at each change of kind.
        if (column == SortColumn::None && (i == 0 || kept[i - 1].line->kind != line.kind)) {
            ProcessRow heading;
            heading.name = fmt::format("{} \xC2\xB7 {}", category_word(line.kind), per_category[line.kind]);
            rows.push_back(std::move(heading));
        }
        // A whole match opens only when the user expanded a line with two or more members. A
        // partial match opens by default unless the user collapsed it during this search.
        const bool expanded = match.whole ? line.members.size() >= 2 && state.expanded_lines.count(line.key) > 0
                                          : state.collapsed_in_search.count(line.key) == 0;
        std::string note;
        // A search note comes first, then a hang note, then the line's description.
        if (match.note) note = *match.note;
        else if (std::optional<std::string> hang = line_hang_note(lines, line)) note = std::move(*hang);
        else note = line.description;
        // A selection of the line itself uses pid 0.
        const bool line_selected = is_target(state.selected, line.key, 0);
        rows.push_back(build_line_row(line, std::move(note), expanded, line_selected, state, in));
        if (line_selected) add_detail_line(line.key);

        // A whole match lists every member with no note; a partial match lists only its matched
        // members. Both count toward matched even while the line is collapsed.
        std::vector<MemberMatch> members = match.members;
        if (match.whole)
            for (size_t m = 0; m < line.members.size(); ++m) members.push_back({m, std::nullopt});
        matched += members.size();
        if (!expanded) continue;
        if (column != SortColumn::None) {
            std::stable_sort(members.begin(), members.end(), [&](const MemberMatch& a, const MemberMatch& b) {
                return member_comes_before(line.members[a.member], line.members[b.member], column, descending);
            });
        }
        for (const MemberMatch& member : members) {
            const ProcessInfo& process = line.members[member.member];
            ProcessRow row;
            set_figures(row, {process.cpu_share, process.io_bytes_per_sec,
                              process.gpu_known ? std::optional<float>(process.gpu_share) : std::nullopt,
                              shown_memory(process)});
            row.kind = 2;
            row.key = line.key;
            row.name = process.name;
            row.pid = static_cast<int32_t>(process.pid);
            if (state.nerd_out) row.pid_text = fmt::format("{}", process.pid);
            // This program's own process is shown but never offered actions.
            row.actionable = process.pid != in.own_pid;
            const auto child = latest_child.find(process.pid);
            // A child counts only if the latest one started no earlier than this process, so
            // children of an earlier process with the same pid are not counted.
            row.has_children = child != latest_child.end() && child->second >= process.start_time;
            row.has_window = !process.window_titles.empty();
            row.limited = holds(in.limited, process);
            row.lowered = holds(in.lowered, process);
            // Members are checked by their services, while lines are checked by line key.
            row.new_today = in.new_today && has_service_key(*in.new_today, process.services);
            row.paused = process.suspended;
            row.not_responding = process.wait_chain != nullptr;
            if (member.note) row.note = *member.note;
            else if (process.wait_chain) row.note = hang_sentence(lines, line.key, *process.wait_chain);
            else row.note = process.detail;
            row.selected = is_target(state.selected, line.key, process.pid);
            const bool selected = row.selected;
            rows.push_back(std::move(row));
            if (selected) add_detail_line(line.key);
        }
    }

    // Runs after all rows exist so focus and chart marks touch only line and member rows. Without
    // chart_marks the mark is left as built.
    for (ProcessRow& row : rows) {
        if (row.kind != 1 && row.kind != 2) continue;
        row.current = is_target(state.focused, row.key, static_cast<uint32_t>(row.pid));
        if (row.kind == 1 && in.chart_marks) {
            const auto mark = in.chart_marks->find(row.key);
            row.chart_mark = mark == in.chart_marks->end() ? 0 : mark->second;
        }
    }
    // A selection whose row was not emitted, because it was filtered, collapsed or gone from the
    // sample, is dropped together with its pending action.
    if (!page.detail_index) {
        state.selected.reset();
        state.pending.reset();
    }
    page.list_summary = count_text(matched, total, searching);
    // Headings count as rows, so this text appears only when no line was kept.
    if (searching && rows.empty())
        page.no_match_text = fmt::format("Nothing matches \xE2\x80\x9C{}\xE2\x80\x9D.", trim_white_space(state.search_text));
    // The scroll request is used up by this build even when there is no detail row to scroll to.
    const bool scroll = std::exchange(state.scroll_to_selection, false);
    if (scroll && page.detail_index) {
        // The band starts at the row just above the detail row, which is the selected row: a
        // detail row at index 5 gives 4 row heights.
        const double above = page.detail_index > 0u ? static_cast<double>(*page.detail_index - 1) : 0.0;
        page.scroll = ScrollBand{above * process_row_height, selection_band_height};
    }
    return page;
}

std::string load_sentence(const Snapshot& snapshot, float processor_load, bool has_rates) {
    return load_sentence_text(has_rates, processor_load, snapshot.mem_used, snapshot.mem_total);
}

// ---- Handlers ----

ListEffect change_selection(ProcessListState& state, RowTarget target) {
    // Focus always moves. Choosing the selected target again deselects it, and any pending action
    // or outcome is dropped either way.
    state.focused = target;
    if (state.selected == target) state.selected.reset();
    else state.selected = std::move(target);
    state.pending.reset();
    state.last_outcome.reset();
    state.scroll_to_selection = state.selected.has_value();
    return {true, true, false, true};
}

ListEffect select_process(ProcessListState& state, RowTarget target, int32_t pick) {
    // Only picks 1 to 10 are taken, mapped to ActionKind 0 to 9. Others change nothing and return
    // an empty effect.
    if (pick < 1 || pick > 10) return {};
    state.pending = PendingAction{target.key, target.pid, static_cast<ActionKind>(pick - 1), false, 0};
    state.selected = std::move(target);
    state.last_outcome.reset();
    state.scroll_to_selection = true;
    return {true, true, false, false};
}

ListEffect select_row_key(ProcessListState& state, RowTarget target) {
    // Selecting a member opens its line, so the member row and its detail row can be emitted.
    if (target.pid != 0) state.expanded_lines.insert(target.key);
    state.selected = std::move(target);
    state.pending.reset();
    state.last_outcome.reset();
    state.scroll_to_selection = true;
    return {true, true, false, false};
}

ListEffect clear_selection(ProcessListState& state) {
    state.selected.reset();
    state.pending.reset();
    state.last_outcome.reset();
    return {true, true, false, false};
}

DetailCommandResult detail_command(ProcessListState& state, const Snapshot* snapshot, int32_t code) {
    DetailCommandResult result;
    // Works without a selection: it selects the recorded blocker, if any.
    if (code == 41) {
        if (state.blocker) result.effect = select_row_key(state, *state.blocker);
        return result;
    }
    if (!state.selected) return result;
    const RowTarget selected = *state.selected;
    // Codes 1 to 10 pick an action for the selected target; 40 opens Rules, and 42 opens the
    // traffic page for the selected line's key. Any other code changes nothing.
    if (code >= 1 && code <= 10) {
        result.effect = select_process(state, selected, code);
    } else if (code == 40) {
        // The Rules page opens even when the line is not in the sample, just without a rule
        // target.
        if (const AppGroup* line = snapshot ? find_app_by_key(snapshot->apps, selected.key) : nullptr) {
            result.rule_for = RowTarget{line->key, 0};
            result.rule_name = line->name;
        }
        result.page = PageId::Rules;
    } else if (code == 42) {
        result.traffic_app = selected.key;
        result.page = PageId::DiskAndNetwork;
    }
    return result;
}

ListEffect sort_by(ProcessListState& state, int32_t column) {
    // Out-of-range columns fall back to value 0.
    const auto chosen = static_cast<SortColumn>(column < 0 || column > 4 ? 0 : column);
    if (chosen == state.sort_column) {
        // Choosing the same column again flips the direction. A new column starts descending
        // unless it is None, where descending reverses the kind runs.
        state.sort_descending = !state.sort_descending;
    } else {
        state.sort_column = chosen;
        state.sort_descending = chosen != SortColumn::None;
    }
    return {true, true, false, false};
}

ListEffect search_changed(ProcessListState& state, std::string text) {
    // The user's collapses during a search last only while the text stays the same.
    if (text != state.search_text) state.collapsed_in_search.clear();
    state.search_text = std::move(text);
    // Nerd-out mode parses filters; otherwise only plain words are searched.
    state.query = state.nerd_out ? parse_search(state.search_text) : search_words(state.search_text);
    return {true, true, false, false};
}

// A line missing from the sample is not counted as hidden. A target on a rejected line is hidden.
// A line target, or any target on a whole match, is shown; a member target is shown only if it is
// among the matched members.
bool search_hides(const ProcessListState& state, const Snapshot& snapshot, const RowTarget& target) {
    const auto line = std::find_if(snapshot.apps.begin(), snapshot.apps.end(),
                                   [&](const AppGroup& candidate) { return candidate.key == target.key; });
    if (line == snapshot.apps.end()) return false;
    const std::optional<LineMatch> match = filter_line(*line, state.query);
    if (!match) return true;
    if (target.pid == 0 || match->whole) return false;
    return std::none_of(match->members.begin(), match->members.end(), [&](const MemberMatch& member) {
        // The index is bounds-checked before the member's pid is compared.
        return member.member < line->members.size() && line->members[member.member].pid == target.pid;
    });
}

ListEffect set_list_nerd_out(ProcessListState& state, bool on) {
    state.nerd_out = on;
    // Switching modes reparses the same text, so the kept lines can change.
    state.query = on ? parse_search(state.search_text) : search_words(state.search_text);
    return {true, true, false, false};
}

// A partially matched line opened because of the search, so toggling it records a collapse in
// collapsed_in_search. Otherwise it flips the user's membership in expanded_lines.
ListEffect toggle_group_expanded(ProcessListState& state, const Snapshot* snapshot, const std::string& key) {
    bool opened_by_search = false;
    if (snapshot)
        if (const AppGroup* line = find_app_by_key(snapshot->apps, key))
            if (const std::optional<LineMatch> match = filter_line(*line, state.query)) opened_by_search = !match->whole;
    std::set<std::string>& set = opened_by_search ? state.collapsed_in_search : state.expanded_lines;
    // Erase-or-insert makes each call flip the key's membership.
    if (!set.erase(key)) set.insert(key);
    return {true, true, false, false};
}

namespace {

enum class KeyKind { Move, Home, End, Right, Left, Delete, Space, Return, None };

struct KeyMeaning {
    KeyKind kind = KeyKind::None;
    int delta = 0;
};

KeyMeaning key_meaning(std::string_view key) {
    struct Entry {
        std::string_view text;
        KeyMeaning meaning;
    };
    static constexpr Entry table[] = {
        {"\xEF\x9C\x81", {KeyKind::Move, 1}},   {"\xEF\x9C\x80", {KeyKind::Move, -1}},
        {"\xEF\x9C\xA9", {KeyKind::Home, 0}},   {"\xEF\x9C\xAB", {KeyKind::End, 0}},
        {"\xEF\x9C\xAD", {KeyKind::Move, 10}},  {"\xEF\x9C\xAC", {KeyKind::Move, -10}},
        {"\xEF\x9C\x83", {KeyKind::Right, 0}},  {"\xEF\x9C\x82", {KeyKind::Left, 0}},
        {"\x7F", {KeyKind::Delete, 0}},         {" ", {KeyKind::Space, 0}},
        {"\n", {KeyKind::Return, 0}},           {"", {KeyKind::Move, 0}},
    };
    for (const Entry& entry : table)
        if (entry.text == key) return entry.meaning;
    return {};
}

// Only line and member rows take part in keyboard moves; headings and the detail row are stepped
// over.
bool is_line_row(const ProcessRow& row) { return row.kind == 1 || row.kind == 2; }

}  // namespace

ListEffect list_key_pressed(ProcessListState& state, const std::vector<ProcessRow>& rows, const Snapshot* snapshot,
                            std::string_view key) {
    const KeyMeaning meaning = key_meaning(key);
    if (meaning.kind == KeyKind::None) return {};
    std::vector<size_t> positions;
    // positions maps a move index to a row index, and find returns a move index.
    for (size_t i = 0; i < rows.size(); ++i)
        if (is_line_row(rows[i])) positions.push_back(i);
    const auto find = [&](const std::optional<RowTarget>& target) -> std::optional<size_t> {
        if (!target) return std::nullopt;
        for (size_t p = 0; p < positions.size(); ++p)
            if (is_target(target, rows[positions[p]].key, static_cast<uint32_t>(rows[positions[p]].pid))) return p;
        return std::nullopt;
    };
    const auto focus_on = [&](const ProcessRow& row) {
        state.focused = RowTarget{row.key, static_cast<uint32_t>(row.pid)};
        return ListEffect{true, true, true, false};
    };

    if (meaning.kind == KeyKind::Move || meaning.kind == KeyKind::Home || meaning.kind == KeyKind::End) {
        if (positions.empty()) return {};
        const long last = static_cast<long>(positions.size()) - 1;
        // Focus wins over the selection as the starting point. With neither, a move lands on the
        // first row, as Home does.
        const std::optional<size_t> current = find(state.focused ? state.focused : state.selected);
        long at = 0;
        if (meaning.kind == KeyKind::End) at = last;
        else if (meaning.kind == KeyKind::Move && current)
            at = std::clamp(static_cast<long>(*current) + meaning.delta, 0L, last);
        return focus_on(rows[positions[static_cast<size_t>(at)]]);
    }

    // All other keys act only on a focused row that is still listed.
    const std::optional<size_t> at = find(state.focused);
    if (!at) return {};
    const ProcessRow& row = rows[positions[*at]];
    switch (meaning.kind) {
    case KeyKind::Right:
        if (row.expandable && !row.expanded) return toggle_group_expanded(state, snapshot, row.key);
        return {};
    case KeyKind::Left:
        // On a line row, Left only collapses it. On a member row it moves focus to the member's
        // line row.
        if (row.kind == 1) return row.expanded ? toggle_group_expanded(state, snapshot, row.key) : ListEffect{};
        for (size_t p : positions)
            if (rows[p].kind == 1 && rows[p].key == row.key) return focus_on(rows[p]);
        return {};
    case KeyKind::Space:
        if (row.expandable) return toggle_group_expanded(state, snapshot, row.key);
        return {};
    case KeyKind::Return:
        return change_selection(state, RowTarget{row.key, static_cast<uint32_t>(row.pid)});
    case KeyKind::Delete:
        if (!row.actionable) return {};
        // Delete picks action 1, as the first command would.
        return select_process(state, RowTarget{row.key, static_cast<uint32_t>(row.pid)}, 1);
    default:
        return {};
    }
}

// Finds the focused row's band by adding up heights from the top, with detail rows at the height
// given by the caller. Returns none when the focused row is not listed.
std::optional<ScrollBand> focus_band(const ProcessListState& state, const std::vector<ProcessRow>& rows,
                                     double detail_height) {
    if (!state.focused) return std::nullopt;
    double y = 0;
    for (const ProcessRow& row : rows) {
        if (is_line_row(row) && is_target(state.focused, row.key, static_cast<uint32_t>(row.pid)))
            return ScrollBand{y, process_row_height};
        y += row.kind == 3 ? detail_height : process_row_height;
    }
    return std::nullopt;
}
