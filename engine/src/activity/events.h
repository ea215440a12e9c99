#pragma once
// The notable events of Windows' Application and System logs in plain English, and the recent
// problems (crashes, hangs, stop errors, power loss) of the last days.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/events.h"

// Kinds of the worded events (the expert view adds its own 0, 1 and 14).
enum class EventKind : uint8_t {
    Crashed = 2,
    StoppedResponding = 3,
    Sleep = 4,
    Woke = 5,
    WindowsStarted = 6,
    WindowsShutDown = 7,
    LostPower = 8,
    StopError = 9,
    Service = 10,
    Update = 11,
    Driver = 12,
    ClockChanged = 13,
};

struct SystemEvent {
    std::string text;
    uint64_t time = 0;  // seconds since 1970 (0 before)
    uint8_t kind = 0;   // EventKind, or the expert view's own
    bool operator==(const SystemEvent&) const = default;
};

enum class ProblemKind : uint8_t { AppCrashed = 0, AppHung = 1, StopError = 2, LostPower = 3 };

struct ProblemEvent {
    std::string text;   // the program, for a program problem; empty for a Windows problem
    uint64_t time = 0;  // file time
    ProblemKind kind = ProblemKind::AppCrashed;
    bool operator==(const ProblemEvent&) const = default;
};

// Runs one log query (query_events by default, a fixture in tests).
using EventQuery =
    std::function<Result<std::vector<RawEvent>>(std::string_view channel, std::string_view query, size_t max)>;

// The events read, and why a log could not be read when Windows refused one (its events are
// then missing, not absent).
struct SystemEventsRead {
    std::vector<SystemEvent> events;
    std::optional<Error> failure;
};
struct RecentProblems {
    std::vector<ProblemEvent> events;
    std::optional<Error> failure;
    bool absent = false;  // the system keeps no event logs (event_logs_present)
};

// The text of the event's first Data element (&lt; &gt; &amp; decoded once, trimmed).
std::string first_data_text(std::string_view xml);
// The (Name, value) pairs of the Data elements, in order.
std::vector<std::pair<std::string, std::string>> event_data_pairs(std::string_view xml);
// The provider name of the event; none without one.
std::optional<std::string> event_provider(std::string_view xml);
// A System log event worded by its provider and id; none for a provider that is not listed.
std::optional<SystemEvent> word_system_event(const RawEvent& event);

// "TimeCreated[@SystemTime>='…' and @SystemTime<='…']" for a window in seconds since 1970.
std::string event_time_filter(uint64_t from, uint64_t to);
// The System log's notable events of a window (its time filter) as a structured XML query:
// one Select per provider, each well within the 20 expressions Windows takes in one XPath.
std::string system_events_query(std::string_view time_filter);
// Seconds since 1970 of a file time; 0 before 1970.
uint64_t event_seconds(uint64_t file_time);

// The Application events (newest first), then the System events (newest first) of the window.
SystemEventsRead read_system_events(uint64_t from, uint64_t to, const EventQuery& query = query_events);
// Newer first; then smaller kind; then text in byte order.
bool event_order(const SystemEvent& a, const SystemEvent& b);

// Crashes, hangs, stop errors and power losses of the last `days` (at most 49), newest first.
RecentProblems recent_problem_events(uint32_t days, const EventQuery& query = query_events);

// recent_problem_events of the system's logs; absent, with no events, where it keeps none.
RecentProblems system_problem_events(uint32_t days);

// How many of the problems name the program `file_name` (ASCII case ignored), 0 for an empty name;
// no count when Windows' events could not all be read or the system keeps none.
std::optional<uint64_t> problems_of_program(const RecentProblems& problems, std::string_view file_name);
