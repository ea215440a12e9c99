#include "expert/loaders.h"

#include <algorithm>

#include "sys/power_tool.h"

AwakeLines read_power_requests(bool is_admin, const std::function<Result<std::string>()>& run_tool) {
    if (!is_admin) return {{}, "Windows says what keeps the PC awake only to administrators."};
    const Result<std::string> output = run_tool();
    if (!output) return {{}, "Windows' power settings tool did not run."};
    return {power_request_lines(*output), std::nullopt};
}

std::vector<TimelineEvent> merge_timeline_events(const std::vector<SystemEvent>& windows_events,
                                                 std::vector<TimelineEvent> seeded) {
    std::vector<TimelineEvent> events;
    events.reserve(windows_events.size() + seeded.size());
    for (const SystemEvent& e : windows_events) events.push_back({e.text, e.time, e.kind});
    for (TimelineEvent& e : seeded) events.push_back(std::move(e));
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent& a, const TimelineEvent& b) {
        if (a.time != b.time) return a.time > b.time;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.text < b.text;
    });
    events.erase(std::unique(events.begin(), events.end()), events.end());
    if (events.size() > timeline_limit) events.resize(timeline_limit);
    return events;
}

TimelineRead read_timeline(std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end,
                           const std::function<std::vector<SystemEvent>(uint64_t, uint64_t)>& read_events) {
    const std::vector<SystemEvent> windows_events = read_events ? read_events(start, end) : std::vector<SystemEvent>{};
    return {start, end, merge_timeline_events(windows_events, std::move(seeded))};
}
