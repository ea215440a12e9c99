#pragma once
// How long Windows has been running.

#include <cstdint>

// Milliseconds since Windows started (Linux: since boot); 0 when unknown.
uint64_t uptime_ms();
