#pragma once
// What the per-sample refresh does to the main window's Windows frame: its minimum size, the
// frame's colours and the program's icons. The window is given as its handle (an HWND); the
// Linux stand-ins do nothing.

#include <cstdint>
#include <vector>

// The smallest client area, in pixels, at a DPI: 1000 × 580 scaled by dpi / 96 (rounded down);
// a DPI of 96 or less, or 0, counts as 96.
struct WindowFloor {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const WindowFloor&) const = default;
};
WindowFloor min_client_size(uint32_t dpi);

// Puts the minimum-size procedure in front of the window's own, once per run: every size change
// below the floor is raised to it (the outer size for the window's style and DPI), unless the
// window is minimised or maximised; every message then goes on to the old procedure. False when
// a window was subclassed already or the window has no procedure to keep.
bool install_min_size_procedure(void* window);

// Tells the frame dark mode on or off and colours its caption and caption text (COLORREF values,
// the low 24 bits). False when Windows refused the dark-mode attribute or has none.
bool set_frame_colours(void* window, bool dark, uint32_t caption, uint32_t caption_text);

// Gives the window the program file's own icon (its first icon resource) in the small and large
// size for the window's DPI. False when the program has no icon.
bool set_window_icons(void* window);

// The top-level windows of the calling thread.
std::vector<void*> thread_windows();
