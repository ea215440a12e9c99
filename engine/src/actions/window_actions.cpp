/*
 * Turns a press of one of the Windows page's buttons into a call on the selected window, a
 * sentence for the page and an action-log entry. It can later replay a pin's undo target to unpin
 * the window. window_action_clicked finds the selected window in the page state, calls the
 * matching function of a WindowOperations table, words the result through window_outcome_sentence
 * and appends the entry. system_window_operations fills that table with the system functions. A
 * successful pin stores the target "handle|frame_pid" in its entry, and undo_window_pin splits it
 * back into a handle and a pid.
 */
#include "actions/window_actions.h"

#include <fmt/format.h>

#include "actions/log_wording.h"
#include "base/text.h"
#include "base/wording.h"

namespace {

// The failure code that earns the extra sentence about rights in window_outcome_sentence, and only
// when is_admin is false.
constexpr uint32_t access_denied = 5;

}  // namespace

WindowOperations system_window_operations() {
    // The brace order must follow the field order of WindowOperations: pin, close, front, on
    // screen. Swapping two would silently call the wrong operation.
    return {pin_window_on_top, ask_window_to_close, bring_window_to_front, move_window_onto_screen};
}

// Done gives an empty string because the caller shows the action sentence instead. Gone leaves the
// switch and gets the closed sentence.
std::string window_outcome_sentence(const WindowActionResult& result, bool is_admin) {
    switch (result.kind) {
        case WindowActionResult::Done: return {};
        case WindowActionResult::Failed:
            return result.code == access_denied && !is_admin
                       ? "Windows refused. The program runs with more rights than Varnoke."
                       : "Windows refused.";
        case WindowActionResult::Gone: break;
    }
    return "That window has closed.";
}

std::optional<WindowActionNotice> window_action_clicked(int32_t action, const WindowsPageState& state,
                                                        uint32_t own_pid, bool is_admin, const Snapshot* latest,
                                                        ActionLog& log, const WindowOperations& ops, uint64_t now) {
    if (!state.selected) return std::nullopt;
    const WindowInfo* found = find_window(state.windows, *state.selected);
    // A selection that is no longer in the list, or a window of this very process, gives no notice
    // and no log entry.
    if (!found || found->pid == own_pid) return std::nullopt;
    const WindowInfo& w = *found;

    WindowActionKind kind;
    WindowActionResult result;
    switch (action) {
        case window_bring_to_front:
            kind = WindowActionKind::BringToFront;
            result = ops.bring_to_front(w.hwnd, w.pid);
            break;
        case window_put_on_screen:
            kind = WindowActionKind::MoveOnScreen;
            result = ops.move_onto_screen(w.hwnd, w.pid);
            break;
        case window_pin:
            kind = WindowActionKind::PinOnTop;
            result = ops.pin_on_top(w.hwnd, w.pid, true);
            break;
        case window_unpin:
            kind = WindowActionKind::Unpin;
            result = ops.pin_on_top(w.hwnd, w.pid, false);
            break;
        case window_close:
            kind = WindowActionKind::AskToClose;
            result = ops.ask_to_close(w.hwnd, w.pid);
            break;
        // An unknown action code returns before any operation is called or anything is logged.
        default: return std::nullopt;
    }

    const bool done = result.kind == WindowActionResult::Done;
    const std::string sentence = window_action_text(kind, w.title.empty() ? "A window with no title" : w.title);
    const std::string outcome = window_outcome_sentence(result, is_admin);

    // Only a successful bring-to-front goes unlogged; a failed one is still recorded.
    if (!(done && kind == WindowActionKind::BringToFront)) {
        LogEntry entry;
        entry.when = now;
        // The start time stays 0 unless the latest snapshot knows the window's program. Without a
        // snapshot the entry has only the pid, with no name or image.
        ProcessId id{w.pid, 0};
        if (latest) {
            const WindowProgram program = find_window_program(*latest, w.pid);
            if (program.line) {
                entry.name = program.line->name;
                if (program.member->facts) entry.image = program.member->facts->name;
                id.start_time = program.member->start_time;
            }
        }
        entry.pids = {id};
        entry.total = 1;
        entry.text = done ? sentence : "Could not do it: " + sentence;
        entry.note = outcome;
        // Gone records error 0, so only a refusal carries the system's code.
        entry.error = result.kind == WindowActionResult::Failed ? result.code : 0;
        // Only a successful pin becomes undoable. undo_window_pin reads the handle before the
        // first bar and the frame_pid after it.
        if (done && kind == WindowActionKind::PinOnTop) {
            entry.undo = UndoChange{ChangeKind::Unpin, "window",
                                    fmt::format("{}|{}", int_text(static_cast<int64_t>(w.hwnd)), w.frame_pid), ""};
        }
        log_append(log, std::move(entry));
    }

    // Success shows the action sentence with the flag false; any other result shows the outcome
    // sentence with the flag true.
    if (done) return WindowActionNotice{*state.selected, sentence, false};
    return WindowActionNotice{*state.selected, outcome, true};
}

bool undo_window_pin(ActionLog& log, uint64_t entry_id, std::string_view target, bool is_admin,
                     const std::function<WindowActionResult(WindowHandle, uint32_t pid, bool on)>& pin_on_top,
                     uint64_t now) {
    // Example: "1234|56" gives handle 1234 and pid 56. A second bar ends the pid, so "1234|56|x"
    // gives the same.
    const size_t bar = target.find('|');
    if (bar == std::string_view::npos) return false;
    std::string_view pid_text = target.substr(bar + 1);
    pid_text = pid_text.substr(0, pid_text.find('|'));
    const auto handle = parse_whole_number<int64_t>(target.substr(0, bar));
    const auto pid = parse_whole_number<uint32_t>(pid_text);
    // A malformed target returns false before anything is unpinned or logged.
    if (!handle || !pid) return false;

    // When the entry is missing, name, image and pids stay empty, but the unpin and its log entry
    // still happen.
    const LogEntry undone = log_find_entry(log.entries, entry_id).value_or(LogEntry{});
    const WindowActionResult result = pin_on_top(static_cast<WindowHandle>(*handle), *pid, false);

    LogEntry entry;
    entry.when = now;
    entry.name = undone.name;
    entry.image = undone.image;
    entry.pids = undone.pids;
    entry.total = 1;
    // The sentence names the program from the undone entry, not the window title.
    entry.text = window_action_text(WindowActionKind::Unpin, undone.name);
    entry.note = window_outcome_sentence(result, is_admin);
    entry.undoes = entry_id;
    log_append(log, std::move(entry));
    return result.kind == WindowActionResult::Done;
}
