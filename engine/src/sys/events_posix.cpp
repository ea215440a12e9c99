#include "sys/events.h"

Result<std::vector<RawEvent>> query_events(std::string_view, std::string_view, size_t) { return std::vector<RawEvent>{}; }
