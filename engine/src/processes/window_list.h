#pragma once
// The window list: every top-level window with where it is and its state, for the Windows
// page and --windows-list, with the short texts that describe a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/winlist.h"

struct WindowInfo {
    std::string title;        // trimmed; empty when the window has none
    std::string class_name;
    std::string owner_title;  // trimmed; empty without an owner
    WindowHandle hwnd = 0;
    WindowHandle owner = 0;
    uint32_t pid = 0;         // the process the window belongs to for the user
    uint32_t frame_pid = 0;   // the process that created it (a packaged app's frame host)
    int32_t x = 0, y = 0, width = 0, height = 0;  // all 0 when the rectangle cannot be read
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    bool cloaked = false;
    bool on_top = false;
    bool tool_window = false;
    bool on_screen = false;   // minimised, or the title bar touches a monitor
    bool foreground = false;  // has the keyboard
    bool hung = false;

    bool operator==(const WindowInfo&) const = default;
};

// The listed windows of the readings, in their order: an untitled window is left out when it is
// a tool window or hidden. `foreground` is the window that had the keyboard before the read.
std::vector<WindowInfo> window_list(const std::vector<WindowReading>& readings, WindowHandle foreground);

// Reads every top-level window now.
std::vector<WindowInfo> list_windows();

// The shell's and the input machinery's own windows, which the lists leave out.
bool is_shell_window(const WindowInfo& window);

// Where the window is, in one phrase: "Minimised", "Off screen, at -3000, 40", "800 × 600"...
std::string window_state_sentence(const WindowInfo& window);

// The short words that flag a window, in order: "Has the keyboard", "Not responding",
// "On top", "Off screen".
std::vector<std::string> window_state_word(const WindowInfo& window);

// The window's key: its handle as signed decimal text.
std::string window_key(WindowHandle hwnd);
