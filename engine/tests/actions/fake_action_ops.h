/*
 * This header builds an ActionOps whose callbacks all share one FakeSystem, held through a
 * shared_ptr that each lambda copies. A test sets gone, failures, unchanged, undo, now and the
 * other preset fields before running the code under test. It then reads what was asked from
 * applied, started and set_values. apply sorts each identity into failed, unchanged or done and
 * appends the preset failures. start runs the real restart_plan over the preset readings, overlaid
 * with what the call passes.
 */
#pragma once
// Test helper: ActionOps over a fake system that records what was asked of it.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/carry_out.h"
#include "sys/env.h"

struct FakeSystem {
    struct Applied {
        ActionKind kind;
        uint32_t value;
        std::vector<ProcessId> ids;
        std::optional<ProcessId> restart;
        bool operator==(const Applied&) const = default;
    };
    struct Started {
        std::string path;
        std::optional<std::string> folder;
        RestartRoad road = RestartRoad::ShellRights;
        bool operator==(const Started&) const = default;
    };
    std::vector<Applied> applied;
    std::vector<Started> started;
    std::vector<ProcessId> gone;  // processes that have ended
    std::vector<ProcessFailure> failures;  // added to every apply_process_op result
    std::vector<ProcessId> unchanged;      // processes an apply leaves as they were
    UndoData undo;                         // the undo data an apply gives
    std::vector<std::string> files, folders;
    // This is the result start returns whenever the plan has a shell.
    Result<uint32_t> start_result = 4242u;
    // What a start again reads of the system; the call gives admin, this_run and ended.
    RestartReadings restart{.shell = true};
    // ask_to_close returns this unchanged, whatever it is asked.
    CloseRequestResult close{1, 1, false};
    uint64_t now = 133'000'000'000'000'000;
    double monotonic = 100.0;
    std::optional<RestartFacts> facts;
    std::map<uint32_t, Reach> beyond;  // by pid: processes the user's own rights do not reach
    std::vector<std::pair<ProcessId, uint64_t>> set_values;  // priorities and core masks set, in order

    // The whole identity must match, so the same pid with another start time does not count as
    // gone.
    bool is_gone(const ProcessId& id) const {
        for (const ProcessId& g : gone)
            if (g == id) return true;
        return false;
    }
};

inline ActionOps fake_ops(const std::shared_ptr<FakeSystem>& fake) {
    ActionOps ops;
    ops.apply = [fake](ActionKind kind, uint32_t value, const std::vector<ProcessId>& ids,
                       std::optional<ProcessId> restart, uint32_t) {
        fake->applied.push_back({kind, value, ids, restart});
        ProcessOpResult result;
        result.undo = fake->undo;
        // Gone is checked before unchanged, so an identity listed in both is reported only as
        // failed with Gone.
        for (const ProcessId& id : ids) {
            if (fake->is_gone(id)) result.failed.push_back({id, FailureKind::Gone, 0});
            else if (std::find(fake->unchanged.begin(), fake->unchanged.end(), id) != fake->unchanged.end())
                result.unchanged.push_back(id);
            else result.done.push_back(id);
        }
        // Preset failures are added on every call, whether or not their identities were asked for.
        for (const ProcessFailure& failure : fake->failures) result.failed.push_back(failure);
        return result;
    };
    // Priority and cores share this setter. A gone identity fails with Gone and code 0 and records
    // nothing; any other records (id, value) in call order, with the priority widened to 64 bits.
    const auto set = [fake](const ProcessId& id, uint64_t value) -> std::optional<ControlFailure> {
        if (fake->is_gone(id)) return ControlFailure{FailureKind::Gone, 0};
        fake->set_values.emplace_back(id, value);
        return std::nullopt;
    };
    ops.set_priority = [set](const ProcessId& id, uint32_t value) { return set(id, value); };
    ops.set_cores = [set](const ProcessId& id, uint64_t mask) { return set(id, mask); };
    ops.start = [fake](const UndoStart& start, const std::optional<std::string>& folder, bool this_run) {
        RestartReadings readings = fake->restart;
        readings.admin = start.admin;
        readings.this_run = this_run;
        readings.ended = start.file;
        if (start.run_as) readings.ran_as_user = start.run_as->uid;
        const RestartPlan plan = restart_plan(readings);
        // With no desktop shell nothing is recorded in started, and the outcome carries
        // no_desktop_shell_code.
        if (plan.road == RestartRoad::NoShell)
            return StartAgainOutcome{Error{"none", no_desktop_shell_code}, plan.withheld, plan.road};
        // The start folder is the path's parent when the plan asks for its own folder; otherwise
        // it is the folder passed in.
        fake->started.push_back({start.path, plan.own_folder ? parent_folder(start.path) : folder, plan.road});
        return StartAgainOutcome{fake->start_result, plan.withheld, plan.road};
    };
    // Files are checked before folders, so a path in both lists reads as File; a path in neither
    // is Missing.
    ops.path_kind = [fake](const std::string& path) {
        for (const std::string& f : fake->files)
            if (f == path) return PathKind::File;
        for (const std::string& f : fake->folders)
            if (f == path) return PathKind::Folder;
        return PathKind::Missing;
    };
    // Identities not marked gone are kept in their input order.
    ops.still_running = [fake](const std::vector<ProcessId>& ids) {
        std::vector<ProcessId> running;
        for (const ProcessId& id : ids)
            if (!fake->is_gone(id)) running.push_back(id);
        return running;
    };
    ops.ask_to_close = [fake](const std::vector<ProcessId>&, uint32_t) { return fake->close; };
    ops.restart_facts = [fake](const ProcessId&) { return fake->facts; };
    // The lookup is by pid alone, ignoring start time. A pid not in beyond gets a default Reach.
    ops.reach = [fake](const ProcessId& id) {
        const auto found = fake->beyond.find(id.pid);
        return found == fake->beyond.end() ? Reach{} : found->second;
    };
    // Both values are read at call time, so a change to the fake after fake_ops still shows.
    ops.now = [fake] { return fake->now; };
    ops.monotonic = [fake] { return fake->monotonic; };
    return ops;
}
