/*
 * Builds the WindowInfo list from raw top-level window readings: which windows are listed, which
 * process each is credited to, and its size and flags. It also supplies the shell-window test and
 * the short state texts the pages use. list_windows reads the foreground window before the window
 * walk and passes both to window_list.
 */
#include "processes/window_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/unicode.h"
#include "base/wording.h"

std::vector<WindowInfo> window_list(const std::vector<WindowReading>& readings, WindowHandle foreground) {
    std::vector<WindowInfo> windows;
    windows.reserve(readings.size());
    for (const WindowReading& r : readings) {
        WindowInfo w;
        w.title = std::string(trim_white_space(r.title));
        w.tool_window = (r.ex_style & ex_style_tool_window) != 0;
        w.visible = r.visible;
        // An untitled window is kept only when it is visible and not a tool window; a titled
        // window is always kept.
        if (w.title.empty() && (w.tool_window || !w.visible)) continue;

        w.frame_pid = r.pid;
        w.class_name = r.class_name;
        // A packaged app's frame is credited to its content process, but only when both the
        // content handle and the content pid were read; otherwise it keeps the frame's own pid.
        w.pid = r.class_name == "ApplicationFrameWindow" && r.content_hwnd != 0 && r.content_pid != 0 ? r.content_pid
                                                                                                     : r.pid;
        if (r.rect_read) {
            w.x = r.left;
            w.y = r.top;
            // Subtracting in 64 bits avoids overflow: left -2147483648 and right 2147483647 give
            // 4294967295, which is clamped to INT32_MAX. Without a readable rectangle all four
            // values stay 0.
            w.width = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.right} - r.left, INT32_MIN, INT32_MAX));
            w.height = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.bottom} - r.top, INT32_MIN, INT32_MAX));
        }
        w.cloaked = r.cloaked;
        w.minimised = r.minimised;
        w.maximised = r.maximised;
        w.hwnd = r.hwnd;
        w.owner = r.owner;
        w.owner_title = std::string(trim_white_space(r.owner_title));
        // A minimised window counts as on screen, so the Off screen word never applies to it.
        w.on_screen = r.minimised || (r.rect_read && r.strip_on_monitor);
        w.hung = r.visible && r.hung;
        w.on_top = (r.ex_style & ex_style_topmost) != 0;
        w.foreground = foreground != 0 && r.hwnd == foreground;
        windows.push_back(std::move(w));
    }
    return windows;
}

std::vector<WindowInfo> list_windows() {
    const WindowHandle foreground = foreground_window();
    return window_list(read_top_level_windows(WindowScope::All), foreground);
}

bool is_shell_window(const WindowInfo& w) {
    constexpr std::array<std::string_view, 14> classes = {
        "Progman",
        "WorkerW",
        "Shell_TrayWnd",
        "Shell_SecondaryTrayWnd",
        "Ghost",
        "MSCTFIME UI",
        "IME",
        "tooltips_class32",
        "NotifyIconOverflowWindow",
        "TopLevelWindowForOverflowXamlIsland",
        "Windows.UI.Composition.DesktopWindowContentBridge",
        "XamlExplorerHostIslandWindow",
        "PseudoConsoleWindow",
        "ForegroundStaging",
    };
    constexpr std::array<std::string_view, 5> title_starts = {
        "Default IME", "MSCTFIME UI", "GDI+ Window", "Program Manager", ".NET-BroadcastEventWindow",
    };
    // Class names match case-insensitively and title prefixes case-sensitively. A shown,
    // uncloaked, unminimised window under 2 pixels in either dimension, such as 1 × 600, also
    // counts as shell.
    if (std::any_of(classes.begin(), classes.end(), [&](std::string_view c) { return ascii_iequals(w.class_name, c); }))
        return true;
    if (std::any_of(title_starts.begin(), title_starts.end(),
                    [&](std::string_view t) { return w.title.starts_with(t); }))
        return true;
    return w.visible && !w.cloaked && !w.minimised && (w.width < 2 || w.height < 2);
}

std::string window_state_sentence(const WindowInfo& w) {
    if (w.cloaked) return "Hidden by Windows: on another desktop, or an app resting in the background";
    if (!w.visible) return "Hidden by its program";
    if (w.minimised) return "Minimised";
    if (!w.on_screen) return fmt::format("Off screen, at {}, {}", w.x, w.y);
    // A negative size from an inverted rectangle prints as 0.
    if (!w.maximised) return fmt::format("{} \u00d7 {}", std::max(w.width, 0), std::max(w.height, 0));
    return "Maximised";
}

std::vector<std::string> window_state_word(const WindowInfo& w) {
    std::vector<std::string> words;
    if (w.foreground) words.emplace_back("Has the keyboard");
    if (w.hung) words.emplace_back("Not responding");
    if (w.visible && w.on_top && !w.cloaked) words.emplace_back("On top");
    if (w.visible && !w.cloaked && !w.on_screen && !w.minimised) words.emplace_back("Off screen");
    return words;
}

std::string window_key(WindowHandle hwnd) { return int_text(static_cast<int64_t>(hwnd)); }
