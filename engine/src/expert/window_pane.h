#pragma once
// The expert view's window pane: the count of top-level windows, or a card about the one picked.

#include <cstdint>
#include <optional>
#include <string>

#include "expert/expert_table.h"
#include "sys/window_details.h"

// What the pane reads of the picked window's entry in the window list.
struct PickedWindow {
    std::string title;
    std::string class_name;
    std::string owner_title;
    uint64_t handle = 0;
    uint64_t owner = 0;       // 0 when none
    uint32_t frame_pid = 0;   // the window's own process
    uint32_t app_pid = 0;     // the app it shows; differs for an app inside a frame window
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool cloaked = false;
};

ExpertTable build_window_pane(const std::optional<PickedWindow>& window, const std::optional<WindowDetails>& details,
                              uint64_t window_count, uint64_t hidden_count);

// "popup, title bar, on top" for the styles that apply, "plain" when none does.
std::string style_words(uint32_t style, uint32_t ex_style);
