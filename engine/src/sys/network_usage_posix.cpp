#include "sys/network_usage.h"

// Linux keeps no count of network use per app.
bool network_usage_present() { return false; }

Result<std::vector<AppNetUsage>> app_network_usage(uint64_t, uint64_t) { return Error{no_count_text, 0}; }
