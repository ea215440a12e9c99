/*
 * Keeps the main window's native frame in step with the View. State kept in view.frame means each
 * call redoes only what changed or has not yet succeeded.
 */
#include "window/shell/window_frame.h"

#include <QColor>

#include "sys/main_window.h"
#include "window/shared/main_window_handle.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"

namespace {

// A colour as Windows' COLORREF: red in the low byte, then green and blue.
uint32_t colorref(const QColor& colour) {
    // Alpha is dropped. For example, red 0x12, green 0x34 and blue 0x56 give 0x563412.
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

}  // namespace

void refresh_window_frame(View& view) {
    const std::optional<uintptr_t> handle = main_window_hwnd(view.globals);
    if (!handle) return;
    void* window = reinterpret_cast<void*>(*handle);
    WindowFrameState& frame = view.frame;
    // The flag is set after the first pass, whatever set_window_icons did, so icons are set once.
    if (!frame.icons_set) {
        for (void* each : thread_windows()) set_window_icons(each);
        frame.icons_set = true;
    }
    const ThemeData& theme = view.globals->theme_data();
    const bool dark = theme.dark();
    // dark_applied starts empty, so the first call always applies colours.
    if (frame.dark_applied != dark) {
        set_frame_colours(window, dark, colorref(theme.window_background()), colorref(theme.text()));
        frame.dark_applied = dark;
    }
    // Tried again on each call until the install reports success.
    if (!frame.min_size_installed) frame.min_size_installed = install_min_size_procedure(window);
}
