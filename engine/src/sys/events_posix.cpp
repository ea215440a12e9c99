/*
 * Linux keeps no event logs; every query succeeds with no events.
 */
#include "sys/events.h"

bool event_logs_present() { return false; }

Result<std::vector<RawEvent>> query_events(std::string_view, std::string_view, size_t) { return std::vector<RawEvent>{}; }
