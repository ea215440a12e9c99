/*
 * Builds the Windows page model from WindowsPageState and the latest process snapshot.
 * windows_page_rows first turns a pending title search into a selection and drops a selection
 * whose window has gone. It then counts non-shell windows per group and emits a heading row for
 * each shown group, followed by that group's window rows, with a detail row under the selected
 * window. find_window_program ties each window to an app line and member, which feed the subtitle,
 * icon, program name and detail sentence.
 */
#include "processes/windows_page.h"

#include <fmt/format.h>

#include <array>

#include "base/unicode.h"
#include "base/wording.h"

namespace {

enum Group : uint8_t { on_screen_group = 0, minimised_group = 1, off_screen_group = 2, hidden_group = 3 };

constexpr std::string_view no_title = "A window with no title";

bool is_hidden(const WindowInfo& w) { return !w.visible || w.cloaked; }

// Hidden takes precedence over minimised, and minimised over screen position, so each window lands
// in exactly one group.
Group group_of(const WindowInfo& w) {
    if (is_hidden(w)) return hidden_group;
    if (w.minimised) return minimised_group;
    return w.on_screen ? on_screen_group : off_screen_group;
}

const char* group_title(Group group) {
    switch (group) {
        case on_screen_group: return "On screen";
        case minimised_group: return "Minimised";
        case off_screen_group: return "Off screen";
        case hidden_group: return "Hidden";
    }
    return "";
}

std::string shown_title(const WindowInfo& w) { return w.title.empty() ? std::string(no_title) : w.title; }

std::string member_file_name(const ProcessInfo& m) { return m.facts ? m.facts->name : m.name; }

// Falls back from the line's own facts to the file name of the member whose pid is the lead's, and
// to an empty string when no member matches.
std::string lead_file_name(const AppGroup& line) {
    if (line.facts) return line.facts->name;
    for (const ProcessInfo& m : line.members) {
        if (m.pid == line.lead_pid) return member_file_name(m);
    }
    return {};
}

// Compares image paths ASCII-case-insensitively, and is false when either path is unknown.
bool runs_lead_program(const AppGroup& line, const ProcessInfo& m) {
    const auto& path = m.facts ? m.facts->image_path : std::nullopt;
    return path && line.image_path && ascii_iequals(*path, *line.image_path);
}

std::string program_name(const WindowProgram& p) {
    if (!p.line) return "A program Windows does not name";
    if (p.line->members.size() == 1 || runs_lead_program(*p.line, *p.member)) return p.line->name;
    if (p.member->facts && p.member->facts->description) {
        const std::string_view description = trim_white_space(*p.member->facts->description);
        if (!description.empty()) return std::string(description);
    }
    std::string file = member_file_name(*p.member);
    if (ascii_iends_with(file, ".exe")) file.resize(file.size() - 4);
    return file;
}

// On screen is always stated, even at 0; the other two only when non-zero. Example: (3, 1, 2)
// gives "3 on screen, 1 minimised and 2 off screen." and (3, 0, 2) gives "3 on screen and 2 off
// screen."
std::string counts_sentence(size_t on_screen, size_t minimised, size_t off_screen) {
    std::vector<std::string> parts{fmt::format("{} on screen", on_screen)};
    if (minimised > 0) parts.push_back(fmt::format("{} minimised", minimised));
    if (off_screen > 0) parts.push_back(fmt::format("{} off screen", off_screen));
    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + ".";
}

std::string detail_sentence(const WindowInfo& w, const Snapshot& snapshot, uint32_t own_pid) {
    if (w.pid == own_pid) return "This is Varnoke's own window.";
    std::string text;
    const WindowProgram p = find_window_program(snapshot, w.pid);
    if (!p.line) {
        text = "Windows does not say which program it belongs to.";
    } else {
        const std::string file = member_file_name(*p.member);
        // A member of a multi-member line whose file name differs from the lead's is described as
        // that file, part of the line. Otherwise the line is named with the member's file in
        // brackets.
        const std::string owner = p.line->members.size() >= 2 && !ascii_iequals(file, lead_file_name(*p.line))
                                      ? fmt::format("{}, part of {}", file, p.line->name)
                                      : fmt::format("{} ({})", p.line->name, file);
        text = fmt::format("A window of {}.", owner);
    }
    if (w.owner != 0 && !w.owner_title.empty()) text += fmt::format(" It belongs to \u201c{}\u201d.", w.owner_title);
    if (is_hidden(w)) {
        text += " Its program keeps it hidden; closing it may close the program.";
    } else if (w.minimised) {
        text += " It is minimised.";
    } else if (w.on_screen) {
        if (w.on_top) text += " It stays on top of other windows.";
    } else {
        text += " It is off every screen, so it cannot be dragged back by hand.";
    }
    if (w.hung) text += " It is not responding.";
    if (w.foreground) text += " It has the keyboard now.";
    return text;
}

std::vector<RowAction> detail_actions(const WindowInfo& w, uint32_t own_pid) {
    if (w.pid == own_pid) return {};
    // The own window gets no actions, and a hidden one only Close and Show its program, both with
    // the third field false.
    if (is_hidden(w)) return {{"Close", window_close, false}, {"Show its program", window_show_program, false}};
    std::vector<RowAction> actions;
    // For a window that is neither minimised nor on screen, Put back on screen comes first and is
    // the only action with the third field true; otherwise Bring to front takes that place.
    if (!w.minimised && !w.on_screen) {
        actions.push_back({"Put back on screen", window_put_on_screen, true});
        actions.push_back({"Bring to front", window_bring_to_front, false});
    } else {
        actions.push_back({"Bring to front", window_bring_to_front, true});
    }
    actions.push_back(w.on_top ? RowAction{"Unpin", window_unpin, false} : RowAction{"Pin on top", window_pin, false});
    actions.push_back({"Close", window_close, false});
    actions.push_back({"Show its program", window_show_program, false});
    return actions;
}

WindowRow window_row(const WindowInfo& w, Group group, const Snapshot& snapshot,
                     const std::optional<std::string>& selected,
                     const std::function<bool(std::string_view)>& has_icon) {
    const WindowProgram p = find_window_program(snapshot, w.pid);
    const std::vector<std::string> words = window_state_word(w);
    WindowRow row;
    row.subtitle = program_name(p) + " \u00b7 " + window_state_sentence(w);
    // The initial comes from the program name when the window has an app line, else from the raw
    // title, which may be empty.
    row.initial = name_initial(p.line ? program_name(p) : w.title);
    row.key = window_key(w.hwnd);
    if (words.size() > 0) row.badge1 = words[0];
    if (words.size() > 1) row.badge2 = words[1];
    row.title = shown_title(w);
    if (p.line && p.line->image_path) {
        // The icon key is the lowercased image path. has_icon may be an empty function, in which
        // case no icon is set.
        const std::string icon = unicode_lower(*p.line->image_path);
        if (has_icon && has_icon(icon)) {
            row.icon = icon;
            row.has_icon = true;
        }
    }
    row.kind = 1;
    // Only Has the keyboard is shown without alert styling; every other state word is an alert.
    row.badge1_alert = !row.badge1.empty() && row.badge1 != "Has the keyboard";
    row.badge2_alert = !row.badge2.empty() && row.badge2 != "Has the keyboard";
    row.minimised_or_hidden = group == minimised_group || group == hidden_group;
    row.selected = selected == row.key;
    return row;
}

}  // namespace

WindowProgram find_window_program(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& m : line.members) {
            // If a pid appears in several lines, the first line in snapshot order wins; an unknown
            // pid gives both pointers null.
            if (m.pid == pid) return {&line, &m};
        }
    }
    return {};
}

const WindowInfo* find_window(const std::vector<WindowInfo>& windows, std::string_view key) {
    for (const WindowInfo& w : windows) {
        if (window_key(w.hwnd) == key) return &w;
    }
    return nullptr;
}

std::optional<WindowsPage> windows_page_rows(WindowsPageState& state, const Snapshot* latest, uint32_t own_pid,
                                             const std::function<bool(std::string_view icon_key)>& has_icon) {
    if (!latest) return std::nullopt;

    // The find is consumed and the old selection cleared even when no title matches. The first
    // match in front-to-back order wins, and a hidden match turns show_hidden on so that its row
    // is listed.
    if (state.pending_find) {
        const std::string wanted = unicode_lower(*state.pending_find);
        state.pending_find.reset();
        state.selected.reset();
        for (const WindowInfo& w : state.windows) {
            if (unicode_lower(w.title).find(wanted) == std::string::npos) continue;
            state.selected = window_key(w.hwnd);
            if (is_hidden(w)) state.show_hidden = true;
            break;
        }
    }

    std::optional<WindowInfo> selected;
    // Resolved before rows are built, so a vanished window's key is cleared and no row is marked
    // selected.
    if (state.selected) {
        if (const WindowInfo* w = find_window(state.windows, *state.selected)) {
            selected = *w;
        } else {
            state.selected.reset();
        }
    }

    std::array<size_t, 4> counts{};
    for (const WindowInfo& w : state.windows) {
        if (!is_shell_window(w)) ++counts[group_of(w)];
    }

    WindowsPage page;
    constexpr std::array<Group, 4> order = {off_screen_group, on_screen_group, minimised_group, hidden_group};
    for (Group group : order) {
        // Hidden windows still count toward the label below even while their group is not shown.
        if (group == hidden_group && !state.show_hidden) continue;
        if (counts[group] == 0) continue;
        WindowRow heading;
        heading.title = group_title(group);
        page.windows.push_back(std::move(heading));
        for (const WindowInfo& w : state.windows) {
            if (is_shell_window(w) || group_of(w) != group) continue;
            page.windows.push_back(window_row(w, group, *latest, state.selected, has_icon));
            if (!page.windows.back().selected) continue;
            WindowRow detail;
            // The detail row carries only kind 2 and the key of the row above it; its text and
            // actions go in the page's detail fields.
            detail.kind = 2;
            detail.key = page.windows.back().key;
            page.windows.push_back(std::move(detail));
        }
    }

    page.counts_text = state.no_desktop ? no_desktop_counts_text
                                        : counts_sentence(counts[on_screen_group], counts[minimised_group],
                                                          counts[off_screen_group]);
    page.hidden_label = fmt::format("Show hidden windows ({})", counts[hidden_group]);
    page.show_hidden = state.show_hidden;

    if (selected) {
        page.window_detail = detail_sentence(*selected, *latest, own_pid);
        page.actions = detail_actions(*selected, own_pid);
        // The last action's outcome is shown only when it was for the selected window. Otherwise
        // the message is an empty string and failed is false, both still present.
        const bool ours = state.last_result && state.last_result->key == *state.selected;
        page.action_message = ours ? state.last_result->message : std::string();
        page.action_failed = ours && state.last_result->error;
    }
    return page;
}
