#pragma once
// The memory speed test against plain library loops over the same block (not a test).

// Prints each phase's best rate beside memset, memcpy and a plain read loop run by the same
// number of threads over the same 512 MB, and the share the test reaches of each.
void memory_bench();
