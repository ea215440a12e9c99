#include "sys/window_details.h"

std::optional<WindowDetails> read_window_details(WindowHandle) { return std::nullopt; }

std::optional<PointedWindow> window_under_pointer() { return std::nullopt; }
