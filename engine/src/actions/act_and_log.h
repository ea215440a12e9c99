#pragma once
// Performing an action: the operation on every target, the log entry with its undo data, the
// summary and the notice the window shows. The window, the rules and --act all act through
// act_and_log; the system calls and clocks come in ActionOps, so the cores run the same over
// fakes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_records.h"

// The real system calls and clocks.
ActionOps system_action_ops();

// Performs the action on ids (the identities given), writes its entry and gives its summary.
// value: the minutes of a pause or the cores of a limit.
ActionSummary act_and_log(ActionContext& context, ActionKind kind, uint32_t value, const std::string& label,
                          const std::string& image, const std::vector<ProcessId>& ids,
                          std::optional<ProcessId> restart_target, const std::optional<RuleRef>& rule);

// The notice of an action's summary.
Notice action_notice(const ActionSummary& summary);

// The end of a timed pause of `minutes` from `now` (file times), saturating.
uint64_t pause_until(uint64_t now, uint32_t minutes);

// Performs the action on the line (pid 0) or its member in the current snapshot, sets the last
// outcome and, for an end that ended something, the notice.
void run_action_now(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid,
                    ActionKind kind, uint32_t value);

// The line with the key and, with a pid, its member; false when either is missing.
bool find_target(const Snapshot& snapshot, std::string_view key, uint32_t pid, const AppGroup*& line,
                 const ProcessInfo*& member);

// The identities of processes whose suspended flag is set, in order.
std::vector<ProcessId> suspended_process_ids(const std::vector<const ProcessInfo*>& processes);

// The error code of each entry that has one, in order.
std::vector<uint32_t> logged_error_codes(const std::vector<LogEntry>& entries);
