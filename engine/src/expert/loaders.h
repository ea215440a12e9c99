#pragma once
// The bodies of the expert view's slow reads: what keeps the PC awake, and the timeline of a
// span (Windows' events merged with the ones the program saw itself).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "activity/events.h"
#include "base/result.h"
#include "expert/controller.h"
#include "history/loader.h"

// The most events a timeline keeps.
inline constexpr size_t timeline_limit = 2000;

// Without administrator rights the tool is never run; a tool that did not run gives its
// sentence; otherwise its output's lines.
AwakeLines read_power_requests(bool is_admin, const std::function<Result<std::string>()>& run_tool);

// Windows' events followed by the seeded ones, newest first, then by kind, then by text; an
// event equal to the one before it goes; the first 2,000 stay.
std::vector<TimelineEvent> merge_timeline_events(const std::vector<SystemEvent>& windows_events,
                                                 std::vector<TimelineEvent> seeded);

// The "nerd-events" body: reads Windows' events of the span and merges the seeded ones.
TimelineRead read_timeline(std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end,
                           const std::function<SystemEventsRead(uint64_t, uint64_t)>& read_events);

// The program's own events of a span: from the History page's load, each period's programs that
// started (none for a recording's first period, where everything counts as started) and then
// those that ended, at the period's time; then the action-log entries from start to end.
std::vector<TimelineEvent> seed_timeline_events(const LoadedHistory* history, const std::vector<LogEntry>& log,
                                                uint64_t start, uint64_t end);
