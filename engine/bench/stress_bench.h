#pragma once
// The stress test against stress-ng's matrix product on as many workers for as long (not a test).

// Prints the computations per second of each and the share of each core they kept busy (their
// processor time over the seconds times the workers), and the test's share of stress-ng's.
void stress_bench(double seconds);
