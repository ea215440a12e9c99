#pragma once
// The cost of logging an action (not a test).

// Prints the time of the first log_append, which makes the file, and the median and slowest time
// of one log_append, which puts the entry on the disk before it returns, beside a plain append of
// the same line that leaves it in the system's cache; then how long appends of writers at once
// took, their wait for the lock included, and how many were not saved. In
// VARNOKE_BENCH_DRIVE_FOLDER (default: the temporary folder, where tmpfs makes the flush free).
void log_bench();
