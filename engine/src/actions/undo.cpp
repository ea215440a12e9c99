// Undo of logged actions (see undo.h).
#include "actions/undo.h"

#include <fmt/format.h>

#include "actions/act_and_log.h"
#include "actions/action_checks.h"
#include "sys/env.h"

namespace {

// Codes that start_failure_note tells apart; error_invalid_parameter is also the code given for an
// empty core mask.
constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t error_invalid_parameter = 87;
constexpr uint32_t error_elevation_required = 740;

// Whether an undo acts on the process: any program of the user can write a line of the log, so
// an elevated copy acts on an entry it did not write in this run only where the user's own
// rights reach. A process left alone is counted as withheld, with the reason.
bool undo_reaches(const ActionContext& context, bool foreign, const ProcessId& id, ProcessOpResult& result) {
    // Entries this run wrote, and every entry while the program is not elevated, act without a
    // check.
    if (!foreign) return true;
    const Reach reach = context.ops.reach(id);
    if (reach.verdict == UserReach::Reached) return true;
    // A process left alone is a Withheld failure, carrying the reach check's error and verdict.
    result.failed.push_back({id, FailureKind::Withheld, reach.error, reach.verdict});
    return false;
}

// Restores each saved value through set, skipping processes outside the user's reach. Each process
// lands in done or failed, so for two saved values with one withheld, done holds 1 and failed
// holds 1.
template <typename T, typename Set>
ProcessOpResult restore_each(const ActionContext& context, bool foreign,
                             const std::vector<std::pair<ProcessId, T>>& before, const Set& set) {
    ProcessOpResult result;
    for (const auto& [id, value] : before) {
        if (!undo_reaches(context, foreign, id, result)) continue;
        const std::optional<ControlFailure> failure = set(id, value);
        if (failure) result.failed.push_back({id, failure->kind, failure->code});
        else result.done.push_back(id);
    }
    return result;
}

// A program path that is no longer a file fails with error_file_not_found before anything starts.
// The working folder is the noted folder if it is still a folder, else the program's parent folder
// if that is one, else none.
StartAgainOutcome start_entry_again(ActionContext& context, const LogEntry& entry, const UndoStart& start) {
    if (context.ops.path_kind(start.path) != PathKind::File) return {Error{{}, error_file_not_found}, AdminWithheld::None};
    std::optional<std::string> folder;
    if (start.folder && context.ops.path_kind(*start.folder) == PathKind::Folder) {
        folder = start.folder;
    } else if (const std::string parent = parent_folder(start.path);
               !parent.empty() && context.ops.path_kind(parent) == PathKind::Folder) {
        folder = parent;
    }
    // Whether this run wrote the entry is passed on to start.
    return context.ops.start(start, folder, context.log.own_ids.count(entry.id) != 0);
}

// Why administrator rights were withheld; empty when they were not.
std::string withheld_note(AdminWithheld withheld) {
    switch (withheld) {
        case AdminWithheld::None: break;
        case AdminWithheld::NotThisRun:
            return "Started without administrator rights: Varnoke gives its rights only to what it ended since it "
                   "last started.";
        case AdminWithheld::FileUnknown:
            return "Started without administrator rights: Varnoke could not make sure that its program file is the "
                   "one it ended.";
        case AdminWithheld::FileReplaced:
            return "Started without administrator rights: its program file is not the one Varnoke ended.";
        case AdminWithheld::UserMayChange:
            return "Started without administrator rights: your own rights can change its program file or the folder "
                   "it is in.";
    }
    return {};
}

// Where the system gives no fewer rights than ours by itself (Linux as root): the user a program
// was started again as, or why it was not started.
std::string noted_user_note(const UndoStart& start) {
    return fmt::format("Started as user {} again, with the group and groups it ran with.",
                       start.run_as ? start.run_as->uid : 0);
}

// None falls through to the note that the user the program ran as was not recorded.
std::string user_unknown_note(AdminWithheld withheld) {
    switch (withheld) {
        case AdminWithheld::None: break;
        case AdminWithheld::NotThisRun:
            return "Not started: it ran as root, and Varnoke gives root's rights only to what it ended since it last "
                   "started.";
        case AdminWithheld::FileUnknown:
            return "Not started: it ran as root, and Varnoke could not make sure that its program file is the one it "
                   "ended.";
        case AdminWithheld::FileReplaced:
            return "Not started: it ran as root, and its program file is not the one Varnoke ended.";
        case AdminWithheld::UserMayChange:
            return "Not started: it ran as root, and another user of this PC can change its program file or a folder "
                   "on its way.";
    }
    return "Not started: Varnoke did not note which user it ran as, and it would otherwise run as root.";
}

std::string groups_not_given_note(const UndoStart& start) {
    return fmt::format("Not started: it ran as user {} with a group that user's own account does not give it.",
                       start.run_as ? start.run_as->uid : 0);
}

// Checked in order: a missing shell first, whatever the code, then the elevation and missing-file
// codes, else a message for the platform.
std::string start_failure_note(uint32_t code, bool no_shell, OwnSystem system) {
    if (no_shell)
        return fmt::format("Windows could not start it: there is no desktop shell to start it under (error {}).", code);
    if (code == error_elevation_required) return "Windows needs administrator rights to start it.";
    if (code == error_file_not_found) return "The program file is not there any more.";
    return system == OwnSystem::Linux ? "The system could not start it." : "Windows could not start it.";
}

}  // namespace

std::optional<ActionSummary> undo_entry(ActionContext& context, uint64_t id, const std::optional<std::string>& note,
                                        bool force) {
    // A missing or already undone entry gives nothing, and nothing is logged.
    const std::optional<LogEntry> found = log_find_entry(context.log.entries, id);
    if (!found || log_undone_by(context.log, id)) return std::nullopt;
    const LogEntry& entry = *found;

    // A startup or window change is undone by its own code.
    if (!has_undo(entry.undo) || std::holds_alternative<UndoChange>(entry.undo)) return std::nullopt;

    // As act_and_log: the file is read before anything is done.
    std::optional<LogReadAhead> ahead = log_read_ahead(context.log);
    // before_acting runs after the log is read ahead and before any process is touched.
    if (context.before_acting) context.before_acting();
    // These defaults change only for a start again; road is read only for that kind's notes and
    // for AsNotedUser.
    ActionKind kind = ActionKind::Resume;
    ProcessOpResult result;
    AdminWithheld withheld = AdminWithheld::None;
    RestartRoad road = RestartRoad::ShellRights;
    // Its targets and values may be forged when this run did not write it.
    const bool foreign = context.elevated && context.log.own_ids.count(entry.id) == 0;
    // Resume sends every reached pid in one apply call. Withheld pids are gathered separately in
    // beyond and appended to its failures, so the note and the total count them too.
    if (std::holds_alternative<UndoResume>(entry.undo)) {
        ProcessOpResult beyond;
        std::vector<ProcessId> reached;
        for (const ProcessId& id : entry.pids)
            if (undo_reaches(context, foreign, id, beyond)) reached.push_back(id);
        result = context.ops.apply(ActionKind::Resume, 0, reached, std::nullopt, context.own_pid);
        result.failed.insert(result.failed.end(), beyond.failed.begin(), beyond.failed.end());
    } else if (const auto* priority = std::get_if<UndoPriority>(&entry.undo)) {
        kind = ActionKind::RestorePriority;
        result = restore_each(context, foreign, priority->before, [&](const ProcessId& process, uint32_t value) {
            // A foreign entry's value passes through priority_at_most_normal before it is set.
            return context.ops.set_priority(process, foreign ? priority_at_most_normal(value) : value);
        });
    } else if (const auto* cores = std::get_if<UndoCores>(&entry.undo)) {
        kind = ActionKind::RestoreCores;
        result = restore_each(context, foreign, cores->before, [&](const ProcessId& process, uint64_t mask) {
            // An empty mask is refused without calling set_cores, e.g. a logged mask of 0 gives
            // Failed with error_invalid_parameter.
            if (mask == 0) return std::optional<ControlFailure>(ControlFailure{FailureKind::Failed, error_invalid_parameter});
            return context.ops.set_cores(process, mask);
        });
    } else {
        kind = ActionKind::StartAgain;
        const StartAgainOutcome outcome = start_entry_again(context, entry, std::get<UndoStart>(entry.undo));
        // A start gives at most one process: either it goes to done, or an empty ProcessId goes to
        // failed with the start's error code.
        if (outcome.started) result.done.push_back({*outcome.started, 0});
        else result.failed.push_back({ProcessId{}, FailureKind::Failed, outcome.started.error().code});
        road = outcome.road;
        withheld = outcome.withheld;
    }
    // An undo is not undone in turn: its entry keeps no undo data.
    result.undo = UndoNone{};

    // done means the undo reached at least one process.
    const bool done = !result.done.empty();
    std::string text;
    // A caller's note wins when something was done. For a failed start, failed holds the start's
    // one entry, so front() is there.
    if (done && note) text = *note;
    else if (kind == ActionKind::StartAgain && !done)
        text = road == RestartRoad::UserUnknown      ? user_unknown_note(withheld)
               : road == RestartRoad::GroupsNotGiven ? groups_not_given_note(std::get<UndoStart>(entry.undo))
                                                     : start_failure_note(result.failed.front().code,
                                                                          road == RestartRoad::NoShell, context.system);
    else if (road == RestartRoad::AsNotedUser) text = noted_user_note(std::get<UndoStart>(entry.undo));
    else if (kind == ActionKind::StartAgain && withheld != AdminWithheld::None) text = withheld_note(withheld);
    else text = action_outcome_text(kind, 0, result, context.elevated, context.system);

    // error keeps the first failure that is not Gone, with a fixed code for Denied; Gone failures
    // alone do not make the undo fail.
    uint32_t error = 0;
    bool real_failure = false;
    for (const ProcessFailure& failure : result.failed) {
        if (failure.kind == FailureKind::Gone) continue;
        if (!real_failure) error = failure.kind == FailureKind::Denied ? 5 : failure.code;
        real_failure = true;
    }

    LogEntry undo;
    undo.when = context.ops.now();
    undo.action = LogAction{kind, 0};
    undo.name = entry.name;
    undo.image = entry.image;
    undo.pids = result.done;
    // total is 1 for a start again, otherwise every process tried, withheld ones included.
    undo.total = static_cast<uint32_t>(kind == ActionKind::StartAgain ? 1 : result.done.size() + result.failed.size());
    undo.text = action_headline(kind, 0, entry.name, result.done.size());
    undo.note = text;
    // Only an undo that reached something, or a forced one, marks the entry as undone; otherwise
    // undoes stays 0 and the entry can be undone again.
    undo.undoes = done || force ? entry.id : 0;
    undo.error = error;

    // failed is set when nothing was done or any failure other than Gone occurred.
    ActionSummary summary{UndoNone{}, undo.text, undo.note, 0, result.done.size(), !done || real_failure};
    summary.id = log_append(context.log, std::move(undo), std::move(ahead));
    if (context.after_logging) context.after_logging();
    return summary;
}

void undo_from_ui(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid, ActionKind kind) {
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
    // Without a snapshot, or when key and pid match no line or member, nothing happens.
    if (!context.snapshot || !find_target(*context.snapshot, key, pid, line, member)) return;

    // The entry is picked by kind among those that match the target's identities. A resume with
    // none resumes the processes directly; any other kind does nothing.
    const std::optional<LogEntry> entry = log_entry_to_restore(kind, target_identity_set(*line, member), context.log);
    if (!entry) {
        if (kind == ActionKind::Resume) run_action_now(context, state, key, pid, ActionKind::Resume, 0);
        return;
    }
    const std::optional<ActionSummary> summary = undo_entry(context, entry->id, std::nullopt, false);
    if (!summary) return;
    // The window's last outcome keeps the key, pid, note, failure flag and the new entry's id.
    state.last = LastOutcome{std::string(key), pid, summary->note, summary->failed, summary->id};
    if (context.wake_sampler) context.wake_sampler();
}

std::optional<ActionSummary> undo_notice_entry(ActionContext& context, ActionState& state) {
    // Nothing happens without a notice, or with one that holds no entry.
    if (!state.notice || !state.notice->entry) return std::nullopt;
    const uint64_t id = log_current_id(context.log, *state.notice->entry);
    const std::optional<ActionSummary> summary = undo_entry(context, id, std::nullopt, false);
    if (!summary) return std::nullopt;
    // The notice is replaced by the undo's own notice.
    state.notice = action_notice(*summary);
    if (context.wake_sampler) context.wake_sampler();
    return summary;
}
