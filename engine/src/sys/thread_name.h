#pragma once
// The name of the calling thread, as debuggers and crash reports show it.

#include <string_view>

// Best effort: a system without thread names (or an older Windows) keeps the old name.
void set_thread_name(std::string_view name);
