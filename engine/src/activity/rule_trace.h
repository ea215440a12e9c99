#pragma once
// The short trace a firing disk or network rule starts: ten seconds of what the app's files (or
// every app's network) did, then one action-log entry under the rule that says so.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "actions/rule_engine.h"
#include "activity/trace_session.h"
#include "processes/snapshot.h"
#include "sys/drive_map.h"

struct ShortTrace {
    std::string trace_name;
    SharedTraceState counts;
    std::optional<TraceSession> session;  // present while this trace owns the kernel session
    std::string rule_name;                // the rule's sentence
    std::string app_name;
    std::vector<uint32_t> pids;  // files mode: the app's processes; empty in network mode
    bool network = false;
    uint64_t rule_id = 0;
};

using TraceStarter = std::function<TraceStart(const std::string& name, const TraceOptions& options)>;

// What the start checks besides the request.
struct ShortTraceWhen {
    uint32_t own_pid = 0;
    bool elevated = false;
    bool other_trace_running = false;  // the Disk and network page's own trace
};

// Starts "Varnoke short trace {own pid}" for the request when the program is elevated, no
// trace of its own runs and the rule watches the disk (the line's processes but the program's
// own) or the network (every process). True when one started: the caller then finishes it
// after short_trace_seconds.
bool start_rule_short_trace(std::optional<ShortTrace>& slot, const RuleTraceRequest& request,
                            const std::vector<Rule>& rules, const Snapshot& latest, const ShortTraceWhen& when,
                            const TraceStarter& start);

// Takes the counts, stops the session it started, words what it saw and logs it (now in Unix
// seconds) under the rule; the slot is emptied. False when there was nothing to finish.
bool finish_rule_short_trace(std::optional<ShortTrace>& slot, ActionLog& log, const Snapshot* latest,
                             const std::vector<DriveDevice>& device_map, uint64_t now);
