#pragma once
// Program windows: the top-level windows a user would call a program's window, and the
// snapshot's walk over them (titles per process, hung windows).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "processes/waitchain.h"
#include "sys/winlist.h"

struct ProgramWindow {
    std::string title;  // trimmed, never empty
    WindowHandle hwnd = 0;
    uint32_t pid = 0;
    uint32_t tid = 0;   // the thread that created the window
};

// The window as a program window, or none when it is not one: hidden, owned, a tool window,
// not meant to be activated, cloaked, empty, untitled, the shell's, or of no process. A
// packaged app's frame stands for its content window's process and thread.
std::optional<ProgramWindow> program_window_info(const WindowReading& window);

// One walk over the top-level windows.
struct WindowWalk {
    std::unordered_map<uint32_t, std::vector<std::string>> titles;  // by pid, in walk order
    std::vector<HungThread> hung;  // per pid, its first hung window
};

WindowWalk collect_window_walk(const std::vector<WindowReading>& windows);

// Reads the top-level windows once and collects them.
WindowWalk walk_windows();
