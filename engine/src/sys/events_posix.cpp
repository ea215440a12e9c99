#include "sys/events.h"

std::vector<RawEvent> query_events(std::string_view, std::string_view, size_t) { return {}; }
