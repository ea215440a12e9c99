// Performing and logging an action (see act_and_log.h).
#include "actions/act_and_log.h"

#include <fmt/format.h>

#include <limits>

#include "actions/action_checks.h"
#include "sys/clock.h"

namespace {

// One minute in the file-time units that ops.now gives: 60 seconds at 10,000,000 units a second.
constexpr uint64_t file_time_per_minute = 600'000'000;

// The first failure that is not Gone, as the entry's error code (5 for Denied).
uint32_t first_error(const std::vector<ProcessFailure>& failed) {
    // Order decides: the first failure that is not Gone sets the code even when a Denied one
    // follows; an empty list, or one of only Gone failures, gives 0.
    for (const ProcessFailure& failure : failed) {
        if (failure.kind == FailureKind::Gone) continue;
        return failure.kind == FailureKind::Denied ? 5 : failure.code;
    }
    return 0;
}

// A target that was Gone does not count, so the summary does not mark an action as failed only
// because its process had already ended.
bool any_real_failure(const std::vector<ProcessFailure>& failed) {
    for (const ProcessFailure& failure : failed)
        if (failure.kind != FailureKind::Gone) return true;
    return false;
}

// Calls act only when the process opens with the access asked; a failed open returns its own
// failure and act never runs.
std::optional<ControlFailure> open_and(const ProcessId& id, uint32_t access,
                                       const std::function<std::optional<ControlFailure>(const ProcessHandle&)>& act) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, access);
    if (!opened) return opened.failure;
    return act(opened.handle);
}

}  // namespace

ActionOps system_action_ops() {
    ActionOps ops;
    ops.apply = apply_process_op;
    // The inner lambda captures priority_class by reference; open_and calls it before returning,
    // while that parameter still lives.
    ops.set_priority = [](const ProcessId& id, uint32_t priority_class) {
        return open_and(id, process_set_information,
                        [&](const ProcessHandle& process) { return set_priority_class(process, priority_class); });
    };
    ops.set_cores = [](const ProcessId& id, uint64_t mask) {
        return open_and(id, process_set_information,
                        [&](const ProcessHandle& process) { return set_affinity(process, mask); });
    };
    ops.start = start_again;
    ops.path_kind = path_kind;
    ops.still_running = still_running;
    ops.ask_to_close = ask_windows_to_close;
    ops.restart_facts = [](const ProcessId& id) { return process_token_facts(id.pid, id.start_time); };
    ops.reach = reach_of;
    ops.now = file_time_now;
    ops.monotonic = monotonic_seconds;
    return ops;
}

uint64_t pause_until(uint64_t now, uint32_t minutes) {
    const uint64_t span = minutes * file_time_per_minute;  // below 2^42: no overflow
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    // Saturates instead of wrapping: with now near the top of the range the end is the largest
    // value; otherwise 30 minutes adds 18,000,000,000.
    return now > most - span ? most : now + span;
}

ActionSummary act_and_log(ActionContext& context, ActionKind kind, uint32_t value, const std::string& label,
                          const std::string& image, const std::vector<ProcessId>& ids,
                          std::optional<ProcessId> restart_target, const std::optional<RuleRef>& rule) {
    // The slow part of writing the entry comes before the action, so that little lies between
    // an action done and its entry.
    std::optional<LogReadAhead> ahead = log_read_ahead(context.log);
    // The optional before_acting hook runs after the log read-ahead and just before the operation.
    if (context.before_acting) context.before_acting();
    const ProcessOpResult result = context.ops.apply(kind, value, ids, restart_target, context.own_pid);
    // The time is read after the operation, so the entry's time and a pause's end both count from
    // when it was done.
    const uint64_t now = context.ops.now();

    std::string note = action_outcome_text(kind, value, result, context.elevated);
    // A rule's note is the outcome, then its remark, then its name: "Paused. Busy. From the rule
    // “Night”".
    if (rule) {
        if (!rule->remark.empty()) note += " " + rule->remark;
        note = fmt::format("{} From the rule \u201c{}\u201d", note, rule->name);
    }

    LogEntry entry;
    entry.when = now;
    entry.action = LogAction{kind, value};
    entry.name = label;
    entry.image = image;
    entry.pids = result.done;
    // total counts every identity asked for, while pids holds only those done, so an entry can
    // tell done from asked.
    entry.total = static_cast<uint32_t>(ids.size());
    entry.text = changed_nothing(result) ? unchanged_headline(label)
                                         : action_headline(kind, value, label, result.done.size());
    entry.note = note;
    // Only a timed pause (value above 0) that reached at least one process gets an end time; value
    // 0 means until resumed.
    if (kind == ActionKind::Pause && value > 0 && !result.done.empty()) entry.until = pause_until(now, value);
    entry.error = first_error(result.failed);
    if (rule) entry.rule = rule->id;
    entry.undo = result.undo;

    // The id is 0 until log_append gives the entry's id just below; done is the count of processes
    // done.
    ActionSummary summary{entry.undo, entry.text, entry.note, 0, result.done.size(), any_real_failure(result.failed)};
    summary.id = log_append(context.log, std::move(entry), std::move(ahead));
    if (context.after_logging) context.after_logging();
    return summary;
}

Notice action_notice(const ActionSummary& summary) {
    Notice notice;
    notice.title = summary.text;
    if (summary.failed) {
        notice.body = summary.note;
        notice.tone = tone_failed;
    }
    // Only an undo that starts the program again offers the "Start again" button; every notice
    // offers the action log.
    if (std::holds_alternative<UndoStart>(summary.undo)) notice.buttons.push_back({"Start again", code_start_again});
    notice.buttons.push_back({"Action log", code_action_log});
    notice.entry = summary.id;
    return notice;
}

bool find_target(const Snapshot& snapshot, std::string_view key, uint32_t pid, const AppGroup*& line,
                 const ProcessInfo*& member) {
    // Both outputs are cleared first; when the line is found but the member is not, line stays set
    // while the result is false.
    line = nullptr;
    member = nullptr;
    for (const AppGroup& candidate : snapshot.apps) {
        if (candidate.key != key) continue;
        line = &candidate;
        break;
    }
    if (!line) return false;
    if (pid == 0) return true;
    // The loop runs to the end, so with a repeated pid the last match is kept.
    for (const ProcessInfo& process : line->members)
        if (process.pid == pid) member = &process;
    return member != nullptr;
}

void run_action_now(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid,
                    ActionKind kind, uint32_t value) {
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
    // With no snapshot or no matching target nothing is done: no action, no log entry, state left
    // as it was.
    if (!context.snapshot || !find_target(*context.snapshot, key, pid, line, member)) return;

    std::vector<ProcessId> ids = target_tree_identities(*line, member, kind, context.snapshot->apps);
    // A resume replaces the tree's identities with only the targets whose suspended flag is set.
    if (kind == ActionKind::Resume) ids = suspended_process_ids(target_processes(*line, member));
    std::optional<ProcessId> restart;
    // Only an end looks for a program to start again.
    if (kind == ActionKind::End || kind == ActionKind::EndTree)
        restart = restart_candidate(*line, member, context.snapshot->apps);

    const ActionSummary summary = act_and_log(context, kind, value, process_in_app_label(*line, member),
                                              target_exe_name(*line, member), ids, restart, std::nullopt);
    state.last = LastOutcome{std::string(key), pid, summary.note, summary.failed, summary.id};
    // The notice is set only when an end ended at least one process; every other outcome only
    // updates state.last.
    if ((kind == ActionKind::End || kind == ActionKind::EndTree) && summary.done > 0)
        state.notice = action_notice(summary);
    // wake_sampler, when set, is called last, after the entry is written and state updated.
    if (context.wake_sampler) context.wake_sampler();
}

std::vector<ProcessId> suspended_process_ids(const std::vector<const ProcessInfo*>& processes) {
    std::vector<ProcessId> ids;
    for (const ProcessInfo* process : processes)
        if (process->suspended) ids.push_back({process->pid, process->start_time});
    return ids;
}

std::vector<uint32_t> logged_error_codes(const std::vector<LogEntry>& entries) {
    std::vector<uint32_t> codes;
    for (const LogEntry& entry : entries)
        if (entry.error != 0) codes.push_back(entry.error);
    return codes;
}
