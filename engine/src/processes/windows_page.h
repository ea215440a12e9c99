#pragma once
// The Windows page: the top-level windows grouped by where they are, with their programs, state
// words, a line of counts and, under the selected window, what it is and what can be done.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "processes/snapshot.h"
#include "processes/window_list.h"

// The outcome of the last action on a window, shown under that window.
struct WindowActionNotice {
    std::string key;  // the window's key
    std::string message;
    bool error = false;
    bool operator==(const WindowActionNotice&) const = default;
};

// The page's part of the app state.
struct WindowsPageState {
    std::vector<WindowInfo> windows;          // as last listed, front to back
    std::optional<std::string> selected;      // the selected window's key
    std::optional<WindowActionNotice> last_result;
    std::optional<std::string> pending_find;  // select the first window whose title holds this
    bool show_hidden = false;
    bool no_desktop = false;  // the system has no Windows desktop to list (Linux)
};

// The counts line where the system has no Windows desktop.
constexpr const char* no_desktop_counts_text = "Varnoke reads the windows of a Windows desktop, and this system has none.";

// What the page shows. The detail fields are absent when no window is selected: only the
// detail row shows them, so the page keeps what it had.
struct WindowsPage {
    std::vector<WindowRow> windows;
    std::optional<std::string> window_detail;
    std::optional<std::vector<RowAction>> actions;
    std::string hidden_label;
    std::string counts_text;
    std::optional<std::string> action_message;
    std::optional<bool> action_failed;
    bool show_hidden = false;
    bool operator==(const WindowsPage&) const = default;
};

// The window action codes of the page's buttons.
enum WindowActionCode : int32_t {
    window_bring_to_front = 1,
    window_put_on_screen = 2,
    window_pin = 3,
    window_unpin = 4,
    window_close = 5,
    window_show_program = 6,
};

// Builds the page from its state and the latest snapshot (none before the first sample: then
// nothing is built and the state stays as it is). Consumes the pending find and drops a
// selection whose window has gone. `has_icon` says whether the icon cache holds an icon key.
std::optional<WindowsPage> windows_page_rows(WindowsPageState& state, const Snapshot* latest, uint32_t own_pid,
                                             const std::function<bool(std::string_view icon_key)>& has_icon);

// The first app line, in line order, with a member of that pid, and that member.
struct WindowProgram {
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
};
WindowProgram find_window_program(const Snapshot& snapshot, uint32_t pid);

// The window in the list with that key, or null.
const WindowInfo* find_window(const std::vector<WindowInfo>& windows, std::string_view key);
