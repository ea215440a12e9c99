#pragma once
// The cost of logging an action (not a test).

// Prints the median time of one log_append, which puts the entry on the disk before it returns,
// beside a plain append of the same line that leaves it in the system's cache, in
// VARNOKE_BENCH_DRIVE_FOLDER (default: the temporary folder, where tmpfs makes the flush free).
void log_bench();
