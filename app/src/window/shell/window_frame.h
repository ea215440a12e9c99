#pragma once
// The main window's Windows frame, brought up to date as each sample is applied: the program's
// icons on the thread's windows once, the frame's dark mode and caption colours whenever the
// scheme changed, and the minimum-size procedure once. Without a native window handle (Linux,
// the offscreen platform) nothing is done and the next sample tries again.

#include <optional>

struct View;

struct WindowFrameState {
    bool icons_set = false;
    std::optional<bool> dark_applied;  // the dark mode last given to the frame
    bool min_size_installed = false;
};

void refresh_window_frame(View& view);
