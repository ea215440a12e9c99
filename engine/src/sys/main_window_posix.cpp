#include "sys/main_window.h"

bool install_min_size_procedure(void*) { return false; }
bool set_frame_colours(void*, bool, uint32_t, uint32_t) { return false; }
bool set_window_icons(void*) { return false; }
std::vector<void*> thread_windows() { return {}; }
