/*
 * Carries out the three repairs through the hooks in RepairCalls only, so even the waiting loops
 * read time from calls.now and pause through calls.sleep. run_repair picks the repair from the
 * choice and returns a message, a success flag and the choice. repair_log_entry turns that outcome
 * into an action-log entry. system_repair_calls wires the hooks to the real system functions and
 * the steady clock.
 */
#include "expert/repairs.h"

#include <fmt/format.h>

#include <memory>
#include <thread>

#include "base/unicode.h"
#include "expert/whole_pc.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Ends the shell's process, then polls every 250 ms for up to 8 s for a shell window owned by a
// different nonzero pid, which is the only sign taken that Explorer came back. With is_admin set
// it does not start Explorer itself and tells the user how to. Otherwise it starts one and reports
// the error code if that fails.
RepairOutcome restart_explorer(bool is_admin, const RepairCalls& calls) {
    const uint32_t old_pid = calls.shell_pid();
    if (old_pid == 0) return {"Varnoke cannot find Windows Explorer's taskbar.", false, 0};
    if (!calls.end_process(old_pid)) return {"Windows did not let Varnoke end Explorer.", false, 0};
    const auto ended = calls.now();
    while (calls.now() - ended < seconds(8)) {
        calls.sleep(milliseconds(250));
        const uint32_t pid = calls.shell_pid();
        if (pid != 0 && pid != old_pid) return {"Explorer restarted.", true, 0};
    }
    if (is_admin)
        return {"Explorer did not come back by itself. Start it from Task Manager: File, Run new task, explorer.", false,
                0};
    const Result<uint32_t> started = calls.start_explorer();
    if (started) return {"Explorer restarted.", true, 0};
    return {fmt::format("Varnoke could not start Explorer again (error {}).", started.error().code), false, 0};
}

// Any opening result but Opened ends at once with choice 1. After the stop request, the status is
// polled every 200 ms for up to 10 s, and a failed status query ends the wait early. Success then
// rests only on start succeeding or the service already reporting running, even if it never
// reported stopped.
RepairOutcome restart_audio(const RepairCalls& calls) {
    ServiceCalls service = calls.open_audio_service();
    switch (service.opening) {
        case ServiceOpening::Opened: break;
        case ServiceOpening::NoManager: return {"Windows' service manager did not answer.", false, 1};
        case ServiceOpening::Denied: return {"Needs administrator rights.", false, 1};
        case ServiceOpening::NotFound: return {"Windows did not find the service.", false, 1};
    }
    bool stopped = service.stop();
    const auto asked = calls.now();
    while (!stopped && calls.now() - asked < seconds(10)) {
        calls.sleep(milliseconds(200));
        const std::optional<bool> answer = service.stopped();
        if (!answer) break;
        stopped = *answer;
    }
    if (!service.start() && !service.running()) return {"The service stopped but did not start again.", false, 1};
    return {"The audio service restarted.", true, 1};
}

}  // namespace

RepairCalls system_repair_calls() {
    RepairCalls calls;
    calls.shell_pid = shell_window_pid;
    calls.end_process = [](uint32_t pid) { return end_process_and_wait(pid, 5000); };
    calls.start_explorer = start_explorer_again;
    calls.open_audio_service = [] {
        auto service = std::make_shared<AudioService>();
        ServiceCalls out;
        out.opening = service->opening();
        out.stop = [service] { return service->stop(); };
        out.stopped = [service] { return service->stopped(); };
        out.start = [service] { return service->start(); };
        out.running = [service] { return service->running(); };
        return out;
    };
    calls.send_reset_keys = send_graphics_reset_keys;
    calls.sleep = [](milliseconds span) { std::this_thread::sleep_for(span); };
    calls.now = [] { return std::chrono::steady_clock::now(); };
    return calls;
}

RepairOutcome run_repair(bool is_admin, uint8_t choice, const RepairCalls& calls) {
    switch (choice) {
        case 0: return restart_explorer(is_admin, calls);
        case 1: return restart_audio(calls);
        default:
            if (calls.send_reset_keys()) return {"Windows was asked to reset the graphics driver.", true, 2};
            return {"Windows did not take the keys.", false, 2};
    }
}

LogEntry repair_log_entry(const RepairOutcome& outcome, uint64_t when) {
    static constexpr const char* names[] = {"Windows Explorer", "Windows Audio", "The graphics driver"};
    static constexpr const char* images[] = {"explorer.exe", "Audiosrv", ""};
    // Any choice above 2 is logged as the graphics driver, which keeps the index inside both
    // three-entry tables. For example, choice 7 gives "The graphics driver" with an empty image.
    const uint8_t choice = outcome.choice < 3 ? outcome.choice : 2;
    const std::string_view label = repair_label(choice);
    LogEntry entry;
    entry.when = when;
    entry.name = names[choice];
    entry.image = images[choice];
    entry.total = 1;
    entry.text = outcome.ok ? fmt::format("{}.", label) : fmt::format("Could not do it: {}", ascii_lower(label));
    entry.note = outcome.message;
    return entry;
}
