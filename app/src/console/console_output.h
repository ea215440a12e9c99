#pragma once
// What the console modes print goes to standard output, flushed at once so that a mode that runs
// for a while shows each line as it comes.

#include <string_view>

// Writes text to standard output and flushes it. A failed write or flush is kept by the stream,
// and the mode then ends with 1 (run_console_mode, standard_output_failed in sys/console.h).
void print_out(std::string_view text);
