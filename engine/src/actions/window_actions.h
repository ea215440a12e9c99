#pragma once
// Acting on a window from the Windows page: the action, its one-sentence outcome and its
// action-log entry; and the undo of a pin from the Action log.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "actions/log.h"
#include "processes/snapshot.h"
#include "processes/windows_page.h"
#include "sys/winlist.h"

// The four window operations; tests pass their own.
struct WindowOperations {
    std::function<WindowActionResult(WindowHandle, uint32_t pid, bool on)> pin_on_top;
    std::function<WindowActionResult(WindowHandle, uint32_t pid)> ask_to_close;
    std::function<WindowActionResult(WindowHandle, uint32_t pid)> bring_to_front;
    std::function<WindowActionResult(WindowHandle, uint32_t pid)> move_onto_screen;
};

WindowOperations system_window_operations();

// The sentence for a result that is not Done: refused (with a word on rights when Windows said
// access denied and Varnoke runs without administrator rights), or closed.
std::string window_outcome_sentence(const WindowActionResult& result, bool is_admin);

// Carries out action 1 to 5 of the page's buttons (window_bring_to_front .. window_close) on
// the selected window and logs it (all but a successful bring-to-front). Returns the notice
// the page shows under the window; none when nothing was done (no selection, a window of this
// program, another code). `now` is the file time of the log entry.
std::optional<WindowActionNotice> window_action_clicked(int32_t action, const WindowsPageState& state,
                                                        uint32_t own_pid, bool is_admin, const Snapshot* latest,
                                                        ActionLog& log, const WindowOperations& ops, uint64_t now);

// Unpins the window that the entry `entry_id` pinned; `target` is that entry's undo target
// ("{handle}|{pid}"). Logs the outcome unless the target is malformed; true when unpinned.
bool undo_window_pin(ActionLog& log, uint64_t entry_id, std::string_view target, bool is_admin,
                     const std::function<WindowActionResult(WindowHandle, uint32_t pid, bool on)>& pin_on_top,
                     uint64_t now);
