#pragma once
// The expert view's three repairs: restart Explorer, restart the audio service, reset the
// graphics driver. They end real programs and services, so the logic runs over a set of calls
// that tests replace; `system_repair_calls` gives the real ones.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "actions/log.h"
#include "base/result.h"
#include "sys/repair_calls.h"

struct RepairOutcome {
    std::string message;  // shown to the user
    bool ok = false;
    uint8_t choice = 0;  // 0 Explorer, 1 the audio service, 2 the graphics driver
};

// The audio service, opened once per repair; the calls share its handles, closed when the last
// copy goes.
struct ServiceCalls {
    ServiceOpening opening = ServiceOpening::NoManager;
    std::function<bool()> stop;                  // asks it to stop; whether it reports stopped
    std::function<std::optional<bool>()> stopped;  // none when the status query failed
    std::function<bool()> start;                 // false when starting failed
    std::function<bool()> running;               // the status says running
};

struct RepairCalls {
    std::function<uint32_t()> shell_pid;  // the shell window's process; 0 when there is none
    std::function<bool(uint32_t pid)> end_process;  // ended with code 1 and waited for (5 s at most)
    std::function<Result<uint32_t>()> start_explorer;
    std::function<ServiceCalls()> open_audio_service;
    std::function<bool()> send_reset_keys;  // false unless Windows took all eight inputs
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<std::chrono::steady_clock::time_point()> now;
};

RepairCalls system_repair_calls();

// The "nerd-control" body: carries out the repair and says how it went.
RepairOutcome run_repair(bool is_admin, uint8_t choice, const RepairCalls& calls);

// The action-log entry of a repair's outcome, at `when` (file time).
LogEntry repair_log_entry(const RepairOutcome& outcome, uint64_t when);
