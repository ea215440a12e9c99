#pragma once
// `--trace-test [--pid <id>] [--seconds <n>]`: traces file and network activity for a few
// seconds without the window and prints what it saw.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activity/trace_counts.h"
#include "activity/trace_session.h"
#include "sys/drive_map.h"

struct TraceTestOptions {
    std::optional<uint32_t> pid;  // none: every process
    uint32_t seconds = 5;
    bool operator==(const TraceTestOptions&) const = default;
};

// None when --pid is followed by something that is not a process id.
std::optional<TraceTestOptions> parse_trace_test_options(const std::vector<std::string>& args);

// The events, the busiest files and the busiest processes of a finished trace.
std::string trace_test_report(const TraceCounts& counts, const std::vector<DriveDevice>& device_map);

// What the mode reaches of the system; tests give stand-ins.
struct TraceTestSystem {
    std::function<TraceStart(const std::string& name, const TraceOptions& options)> start;
    std::function<bool(const std::string& name)> stop;
    std::function<void(uint32_t seconds)> wait;
    std::function<std::vector<DriveDevice>()> device_map;
    uint32_t own_pid = 0;
};

TraceTestSystem system_trace_test();

// 2 (nothing printed) for a malformed --pid, 1 when the trace cannot start, else 0.
int run_trace_test(const std::vector<std::string>& args, const TraceTestSystem& system);
int run_trace_test(const std::vector<std::string>& args);
