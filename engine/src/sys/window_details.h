#pragma once
// One top-level window as the expert view describes it, and the window under the pointer when
// the window picker is let go. Linux has no such windows: nothing is read.

#include <cstdint>
#include <optional>
#include <string>

#include "sys/winlist.h"

struct WindowDetails {
    std::string class_name;  // at most 256 UTF-16 units
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    WindowHandle owner = 0;  // 0 when none
    uint32_t style = 0;
    uint32_t ex_style = 0;
    uint32_t thread_id = 0;
    uint32_t pid = 0;
    int32_t awareness = -1;  // -1 invalid, 0 unaware, 1 system aware, 2 per monitor
    uint32_t dpi = 0;
    bool alpha_used = false;  // layered with a constant alpha
    uint8_t alpha = 0;        // meaningful only with alpha_used
    bool per_monitor_v2 = false;
    bool capture_blocked = false;  // kept out of screen captures
    bool operator==(const WindowDetails&) const = default;
};

// None when Windows no longer knows the window.
std::optional<WindowDetails> read_window_details(WindowHandle window);

// The top-level window under the pointer and its process; none over no window, the desktop or
// pid 0.
struct PointedWindow {
    WindowHandle window = 0;
    uint32_t pid = 0;
};
std::optional<PointedWindow> window_under_pointer();
