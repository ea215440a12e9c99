#include "sys/winlist.h"

// No Windows desktop here: no top-level windows, and every action finds its window gone.
bool desktop_windows_readable() { return false; }

std::vector<WindowReading> read_top_level_windows(WindowScope) { return {}; }

WindowHandle foreground_window() { return 0; }

WindowActionResult pin_window_on_top(WindowHandle, uint32_t, bool) { return {}; }
WindowActionResult ask_window_to_close(WindowHandle, uint32_t) { return {}; }
WindowActionResult bring_window_to_front(WindowHandle, uint32_t) { return {}; }
WindowActionResult move_window_onto_screen(WindowHandle, uint32_t) { return {}; }
