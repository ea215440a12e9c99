#pragma once
// Giving the program's working set back to Windows once the user leaves a heavy page or the
// window goes quiet.

#include <functional>

struct View;

// Arms the trim of the program's working set (the View's `memory_trim`).
void schedule_memory_trim(View& view);
// The trim the window arms: 1.5 s after the last call, unless the last trim was under 10 s ago.
std::function<void()> make_memory_trim();
