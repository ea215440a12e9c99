/*
 * Holds the bodies of the expert view's slow reads. read_power_requests runs the power tool only
 * for administrators. The timeline is built in two steps. First seed_timeline_events collects the
 * program's own events from the loaded history and the action log. Then read_timeline adds
 * Windows' events for the span and passes both lists to merge_timeline_events, which sorts them,
 * drops repeats and caps the list at timeline_limit.
 */
#include "expert/loaders.h"

#include <algorithm>
#include <span>

#include "sys/power_tool.h"

// The admin test comes first, so a non-administrator never starts the tool. Each failure path
// returns no lines and one sentence.
AwakeLines read_power_requests(bool is_admin, const std::function<Result<std::string>()>& run_tool) {
    if (!is_admin) return {{}, "Windows says what keeps the PC awake only to administrators."};
    const Result<std::string> output = run_tool();
    if (!output) return {{}, "Windows' power settings tool did not run."};
    return {power_request_lines(*output), std::nullopt};
}

// Windows' events are converted into TimelineEvent as they are inserted. The stable sort keeps
// Windows' events ahead of equal seeded ones. std::unique removes only neighbours that compare
// equal, so it relies on event_order putting identical events side by side. Example: 1,500 Windows
// events plus 700 seeded ones, with 10 repeats removed, leaves 2,190; only the first 2,000 in sort
// order are kept.
std::vector<TimelineEvent> merge_timeline_events(const std::vector<SystemEvent>& windows_events,
                                                 std::vector<TimelineEvent> seeded) {
    std::vector<TimelineEvent> events;
    events.reserve(windows_events.size() + seeded.size());
    events.insert(events.end(), windows_events.begin(), windows_events.end());
    for (TimelineEvent& e : seeded) events.push_back(std::move(e));
    std::stable_sort(events.begin(), events.end(), event_order);
    events.erase(std::unique(events.begin(), events.end()), events.end());
    if (events.size() > timeline_limit) events.resize(timeline_limit);
    return events;
}

TimelineRead read_timeline(std::vector<TimelineEvent> seeded, uint64_t start, uint64_t end,
                           const std::function<SystemEventsRead(uint64_t, uint64_t)>& read_events) {
    // With no reader, the result holds only the seeded events, and the failure comes from a
    // default-built SystemEventsRead.
    const SystemEventsRead windows = read_events ? read_events(start, end) : SystemEventsRead{};
    return {start, end, merge_timeline_events(windows.events, std::move(seeded)), windows.failure};
}

std::vector<TimelineEvent> seed_timeline_events(const LoadedHistory* history, const std::vector<LogEntry>& log,
                                                uint64_t start, uint64_t end) {
    std::vector<TimelineEvent> events;
    if (history) {
        // An app index outside history->apps is skipped instead of read. Kind 0 marks a start and
        // kind 1 an end. History points are taken whole, without the start/end test that the log
        // entries get below.
        const auto add = [&](std::span<const uint32_t> apps, uint8_t kind, uint64_t time) {
            for (const uint32_t app : apps)
                if (app < history->apps.size()) events.push_back({history->apps[app].name, time, kind});
        };
        for (const HistoryPoint& point : history->points) {
            // The first period of a recording counts everything running as started: no news.
            if (!point.first_in_file) add(point.started, 0, point.time);
            add(point.ended, 1, point.time);
        }
    }
    for (const LogEntry& entry : log) {
        const uint64_t when = event_seconds(entry.when);
        // The entry's time is converted to the span's seconds. Both ends of the span are included.
        // Log entries get kind 14.
        if (when >= start && when <= end) events.push_back({entry.name, when, 14});
    }
    return events;
}
