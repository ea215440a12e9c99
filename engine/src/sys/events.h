#pragma once
// Windows' event logs (wevtapi, looked up at run time). Linux has no event log: no events.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// One event as the query gives it.
struct RawEvent {
    uint64_t time = 0;  // file time; 0 when Windows gives none
    uint16_t id = 0;    // 0 when Windows gives no 16-bit id
    std::string xml;    // empty when rendering failed
    bool operator==(const RawEvent&) const = default;
};

// Whether the system keeps Windows' event logs; the stand-in has none (and lists no events).
bool event_logs_present();

// The events of a log (channel) that match a query, newest first, at most `max`. The query is an
// XPath, or a structured XML query (`<QueryList>`, whose Selects name their logs). An Error when
// Windows refuses the query or has no event log interface.
Result<std::vector<RawEvent>> query_events(std::string_view channel, std::string_view query, size_t max);

// The XML that EvtRender wrote: `used_bytes` is its size in bytes with the ending NUL; at most
// the buffer is read.
std::string rendered_xml(std::span<const char16_t> buffer, uint32_t used_bytes);
