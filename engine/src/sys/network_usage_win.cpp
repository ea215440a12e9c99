#include "sys/network_usage.h"

#include "sys/win.h"

// Until the Windows Runtime count is reached: the answer of a PC without it.
Result<std::vector<AppNetUsage>> app_network_usage(uint64_t, uint64_t) { return Error{no_count_text, 0}; }
