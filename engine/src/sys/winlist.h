#pragma once
// The top-level windows of the desktop, read one by one in z-order (top first), and the four
// actions on one of them.

#include <cstdint>
#include <string>
#include <vector>

// A window handle as a plain number; 0 is none.
using WindowHandle = uintptr_t;

// Extended window styles that the window tests look at.
constexpr uint32_t ex_style_topmost = 0x00000008;     // WS_EX_TOPMOST
constexpr uint32_t ex_style_tool_window = 0x00000080;  // WS_EX_TOOLWINDOW
constexpr uint32_t ex_style_app_window = 0x00040000;   // WS_EX_APPWINDOW
constexpr uint32_t ex_style_no_activate = 0x08000000;  // WS_EX_NOACTIVATE

// What Windows says about one top-level window. A fact that cannot be read stays empty, 0 or
// false.
struct WindowReading {
    WindowHandle hwnd = 0;
    WindowHandle owner = 0;    // GW_OWNER
    std::string title;         // the window text as Windows gives it (not trimmed)
    std::string class_name;    // at most 128 UTF-16 units read
    uint32_t pid = 0;          // the process and thread that created the window
    uint32_t tid = 0;
    uint32_t ex_style = 0;
    bool visible = false;
    bool cloaked = false;      // DWMWA_CLOAKED read and non-zero
    bool rect_read = false;    // the rectangle below was read
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool hung = false;         // IsHungAppWindow; asked only of visible windows
    bool minimised = false;    // IsIconic
    bool maximised = false;    // IsZoomed
    bool strip_on_monitor = false;  // with the rectangle: its title_bar_strip touches a monitor
    std::string owner_title;   // the owner's window text as Windows gives it; empty without one
    // A packaged app's frame ("ApplicationFrameWindow"): its "Windows.UI.Core.CoreWindow"
    // child, whose process is the app's own. 0 when there is none.
    WindowHandle content_hwnd = 0;
    uint32_t content_pid = 0;
    uint32_t content_tid = 0;
};

enum class WindowScope { Visible, All };

// False where no Windows desktop is there to read (the Linux stand-in lists no windows).
bool desktop_windows_readable();

// The top-level windows in EnumWindows order; with Visible, hidden windows are left out
// without reading them further.
std::vector<WindowReading> read_top_level_windows(WindowScope scope);

// The window that has the keyboard now, or 0.
WindowHandle foreground_window();

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Where a window's title bar lies: from (left + 8, top) to (the larger of right - 8 and
// left + 9, top + 24). A window counts as on screen when this strip touches a monitor.
ScreenRect title_bar_strip(const ScreenRect& window);

// A window moved into a work area: its size kept when it is above 0 and fits, else three
// quarters of the work area's; centred in the work area.
ScreenRect centred_on_work_area(const ScreenRect& window, const ScreenRect& work);

// What an action on a window did.
struct WindowActionResult {
    enum Kind : uint8_t {
        Gone,    // the handle no longer names a window of that process: nothing was done
        Failed,  // Windows refused; code is its error code
        Done,
    };
    Kind kind = Gone;
    uint32_t code = 0;
    bool operator==(const WindowActionResult&) const = default;
};

// The actions take the handle and the process the window belongs to: the creating process, or
// for a packaged app's frame ("ApplicationFrameWindow") the process of its
// "Windows.UI.Core.CoreWindow" child. A window that does not respond gets its changes posted
// (Done then means Windows took the request), so an action never waits for a hung program.
WindowActionResult pin_window_on_top(WindowHandle hwnd, uint32_t pid, bool on);
WindowActionResult ask_window_to_close(WindowHandle hwnd, uint32_t pid);
WindowActionResult bring_window_to_front(WindowHandle hwnd, uint32_t pid);
// Restores a minimised window, then centres it on the work area of its monitor (the primary
// one when it is on none) with centred_on_work_area.
WindowActionResult move_window_onto_screen(WindowHandle hwnd, uint32_t pid);
