#pragma once
// The drive test against fio on the same folder (not a test).

// Runs the whole drive test and fio's run of each of its rows (same block size, requests in
// flight, file size and seconds, unbuffered), each fio row right beside the test's same row and
// which goes first alternating, rounds times; prints each side's medians and, as the row's share
// of fio's figure, the median of the rounds' shares. The folder is VARNOKE_BENCH_DRIVE_FOLDER,
// else the temporary folder.
void drive_bench(int rounds);
