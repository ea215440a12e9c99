/*
 * Runs the two kinds of action that span several timer calls: timed pauses, undone once due or at
 * exit, and the safe stop, which asks a target's windows to close and then waits. request_close
 * fills ActionState::wait and a waiting notice. Each safe_stop_tick then either logs the close or,
 * once the wait time has passed, swaps in a one-time prompt. That wait ends through
 * finish_safe_stop, end_safe_stop_now or show_safe_stop_blocker, and each of them clears the wait
 * before logging. Only one safe stop can be in progress at a time.
 */
#include "actions/pauses.h"

#include <fmt/format.h>

#include <algorithm>

#include "actions/act_and_log.h"
#include "actions/action_checks.h"
#include "actions/undo.h"
#include "processes/hang.h"

namespace {

constexpr uint64_t one_day_ms = 86'400'000;
constexpr uint64_t after_due_ms = 200;

// Each undo is forced (the true argument), and every id carries the same note.
void undo_each(ActionContext& context, const std::vector<uint64_t>& ids, std::string_view note) {
    for (const uint64_t id : ids) undo_entry(context, id, std::string(note), true);
}

// The process a safe stop looks at for a blocker: the chosen one, or the line's only member,
// or its lead.
const ProcessInfo* examined_process(const AppGroup& line, const ProcessInfo* member) {
    if (member) return member;
    if (line.members.size() == 1) return &line.members.front();
    for (const ProcessInfo& process : line.members)
        if (process.pid == line.lead_pid) return &process;
    return nullptr;
}

std::optional<SafeStopBlocker> find_blocker(const Snapshot& snapshot, const AppGroup& line,
                                            const ProcessInfo* member) {
    const ProcessInfo* process = examined_process(line, member);
    if (!process || !process->wait_chain) return std::nullopt;
    const HangKind kind = hang_kind(*process->wait_chain);
    // A deadlock only points at another process when the hang check found one. Any other kind of
    // hang has no blocker.
    const bool other = kind.kind == HangKind::WaitingOnProcess || (kind.kind == HangKind::Deadlock && kind.found);
    if (!other || kind.pid == 0) return std::nullopt;
    for (const AppGroup& candidate : snapshot.apps) {
        // A process waiting on a member of its own line is not reported as a blocker.
        if (candidate.key == line.key) continue;
        for (const ProcessInfo& found : candidate.members) {
            if (found.pid != kind.pid) continue;
            // The pid is 0 when the blocker's line has a single member, so selecting it picks the
            // whole line rather than one row.
            return SafeStopBlocker{process_name_by_pid(snapshot.apps, kind.pid, line.key), candidate.key,
                                   candidate.members.size() == 1 ? 0 : kind.pid};
        }
    }
    return std::nullopt;
}

void show_closed(ActionState& state, const ActionSummary& summary, const std::string& label) {
    Notice notice;
    notice.title = fmt::format("{} closed.", label);
    // A "Start again" button appears only when the log entry could record how to restart the
    // program.
    if (std::holds_alternative<UndoStart>(summary.undo)) notice.buttons.push_back({"Start again", code_start_again});
    notice.buttons.push_back({"Action log", code_action_log});
    notice.entry = summary.id;
    state.notice = std::move(notice);
}

Notice prompt_notice(const SafeStopWait& wait) {
    Notice notice;
    notice.title = fmt::format("{} is still running.", wait.label);
    notice.tone = tone_waiting;
    notice.persistent = true;
    if (wait.paused) {
        notice.body = fmt::format(
            "It is paused, so it could not answer. Resume it to let it close with its work, or end it. {}",
            wait.recovery);
    } else if (wait.blocker) {
        notice.body = fmt::format(
            "It is waiting for {0}. Ending {0} instead may free it with its work. If not, ending it is the way out. {1}",
            wait.blocker->name, wait.recovery);
        // This button only exists when a blocker was found, so show_safe_stop_blocker has
        // something to return.
        notice.buttons.push_back({fmt::format("Show {}", wait.blocker->name), code_show_blocker});
    } else {
        notice.body = fmt::format(
            "If it asked about unsaved work, answer it in its window. If it is stuck, ending it is the way out. {}",
            wait.recovery);
    }
    // The true third field is set only on this button.
    notice.buttons.push_back({"End it now", code_end_now, true});
    notice.buttons.push_back({"Leave it running", code_leave_running});
    return notice;
}

void wake(ActionContext& context) {
    if (context.wake_sampler) context.wake_sampler();
}

}  // namespace

std::optional<uint64_t> pause_timer_delay_ms(const ActionLog& log, uint64_t now) {
    std::optional<uint64_t> earliest;
    for (const LogEntry& entry : log.entries) {
        if (entry.until == 0 || log_undone_by(log, entry.id)) continue;
        earliest = earliest ? std::min(*earliest, entry.until) : entry.until;
    }
    if (!earliest) return std::nullopt;
    // The log's times are divided by 10,000 per millisecond. For example, a pause due 3 s ahead
    // (30,000,000) gives 3,000 ms plus 200, which is 3,200 ms. A pause already past due gives 0
    // plus 200.
    const uint64_t delay = *earliest > now ? (*earliest - now) / 10'000 : 0;
    // Capping at a day means a very distant pause only re-arms the timer, and this function is
    // called again then.
    return delay < one_day_ms ? delay + after_due_ms : one_day_ms + after_due_ms;
}

size_t end_timed_pauses(ActionContext& context) {
    const std::vector<uint64_t> due = log_due_entries(context.log, context.ops.now());
    undo_each(context, due, pause_over_note);
    // The sampler is woken only when something was actually resumed.
    if (!due.empty()) wake(context);
    return due.size();
}

void end_pauses_at_exit(ActionContext& context) {
    const uint64_t now = context.ops.now();
    std::vector<uint64_t> ids = log_due_entries(context.log, now);
    for (const LogEntry& entry : context.log.entries)
        if (entry.until > now && !log_undone_by(context.log, entry.id)) ids.push_back(entry.id);
    undo_each(context, ids, closing_note);
}

std::string recovery_text(const CardLibrary* cards, std::string_view image) {
    const Card* card = cards ? find_card(*cards, image) : nullptr;
    // A card with empty recovery text counts as having no notes.
    if (card && !card->recovery.empty()) return card->recovery;
    return std::string(no_recovery_notes);
}

void request_close(ActionContext& context, ActionState& state, std::string_view key, uint32_t pid) {
    // A second request while a wait is in progress is turned away with an outcome. The first wait
    // is left as it was.
    if (state.wait) {
        state.last = LastOutcome{std::string(key), pid,
                                 "Varnoke is already waiting for another program to close. Answer that one first.",
                                 true};
        return;
    }
    const AppGroup* line = nullptr;
    const ProcessInfo* member = nullptr;
    // An unknown key or pid, or no sample yet, does nothing and leaves no outcome.
    if (!context.snapshot || !find_target(*context.snapshot, key, pid, line, member)) return;

    SafeStopWait wait;
    wait.blocker = find_blocker(*context.snapshot, *line, member);
    wait.targets = target_tree_identities(*line, member, ActionKind::SafeStop, context.snapshot->apps);
    wait.restart_target = restart_candidate(*line, member, context.snapshot->apps);
    // Restart facts are read now, while the process still runs, so that a later close can offer to
    // start it again.
    if (wait.restart_target) wait.restart_facts = context.ops.restart_facts(*wait.restart_target);
    wait.label = process_in_app_label(*line, member);
    wait.image = target_exe_name(*line, member);
    wait.recovery = recovery_text(context.cards, wait.image);
    const std::vector<const ProcessInfo*> processes = target_processes(*line, member);
    // If even one target process is suspended, the whole wait counts as paused.
    wait.paused = std::any_of(processes.begin(), processes.end(), [](const ProcessInfo* p) { return p->suspended; });

    const CloseRequestResult asked = context.ops.ask_to_close(wait.targets, context.own_pid);
    // Nothing was posted, so no wait begins. The outcome explains whether there were no windows at
    // all or the request was refused.
    if (asked.posted == 0) {
        state.last = LastOutcome{std::string(key), pid,
                                 asked.windows == 0 ? "It has no window to close any more."
                                                    : "Windows would not pass the request on. A program running with "
                                                      "administrator rights only takes it from one that has them too.",
                                 true};
        return;
    }
    Notice notice;
    notice.title = fmt::format("Asked {} to close.", wait.label);
    if (wait.paused)
        notice.body = fmt::format("It is paused, so it cannot answer until it is resumed. Waiting up to {} seconds.",
                                  safe_stop_wait_seconds);
    else if (wait.blocker)
        notice.body = fmt::format("It is not responding because it is waiting for {}, so it may not close. Waiting up "
                                  "to {} seconds.",
                                  wait.blocker->name, safe_stop_wait_seconds);
    else if (asked.any_hung)
        notice.body = fmt::format("It is not responding, so it may not close. Waiting up to {} seconds.",
                                  safe_stop_wait_seconds);
    else notice.body = fmt::format("Waiting up to {} seconds for it to close.", safe_stop_wait_seconds);
    notice.tone = tone_waiting;
    notice.buttons.push_back({"Stop waiting", code_stop_waiting});
    notice.persistent = true;
    state.notice = std::move(notice);

    // The start time is set last, so the timeout is measured from the moment the request was sent.
    wait.started = context.ops.monotonic();
    state.wait = std::move(wait);
}

void safe_stop_tick(ActionContext& context, ActionState& state) {
    if (!state.wait) return;
    SafeStopWait& wait = *state.wait;
    // The wait counts as closed only when none of the target identities is still running.
    if (context.ops.still_running(wait.targets).empty()) {
        // The wait is moved out before reset, because reset destroys the object that wait refers
        // to.
        const SafeStopWait ended = std::move(wait);
        state.wait.reset();
        const ActionSummary summary =
            log_safe_stop_outcome(context, ended.label, ended.image, ended.targets, true, ended.restart_facts);
        show_closed(state, summary, ended.label);
        wake(context);
        return;
    }
    // The prompted flag makes the prompt replace the waiting notice only once. Later ticks only
    // watch for the close.
    if (!wait.prompted && context.ops.monotonic() - wait.started >= safe_stop_wait_seconds) {
        wait.prompted = true;
        state.notice = prompt_notice(wait);
    }
}

void finish_safe_stop(ActionContext& context, ActionState& state) {
    if (!state.wait) return;
    // The wait is cleared before logging, so ticks that arrive during or after this see no wait.
    const SafeStopWait ended = std::move(*state.wait);
    state.wait.reset();
    log_safe_stop_outcome(context, ended.label, ended.image, ended.targets, false, std::nullopt);
    state.notice.reset();
    wake(context);
}

void end_safe_stop_now(ActionContext& context, ActionState& state) {
    if (!state.wait) return;
    const SafeStopWait ended = std::move(*state.wait);
    state.wait.reset();
    const std::vector<ProcessId> running = context.ops.still_running(ended.targets);
    std::optional<ProcessId> restart;
    // The restart target is kept only if it is still running. A target that already closed is not
    // started again after the end.
    if (ended.restart_target && std::find(running.begin(), running.end(), *ended.restart_target) != running.end())
        restart = ended.restart_target;
    const ActionSummary summary =
        act_and_log(context, ActionKind::End, 0, ended.label, ended.image, running, restart, std::nullopt);
    state.notice = action_notice(summary);
    wake(context);
}

std::optional<std::pair<std::string, uint32_t>> show_safe_stop_blocker(ActionContext& context, ActionState& state) {
    if (!state.wait || !state.wait->blocker) return std::nullopt;
    // The blocker is copied before finish_safe_stop, because that call resets the wait that holds
    // it.
    const SafeStopBlocker blocker = *state.wait->blocker;
    finish_safe_stop(context, state);
    return std::pair{blocker.key, blocker.pid};
}

ActionSummary log_safe_stop_outcome(ActionContext& context, const std::string& label, const std::string& image,
                                    const std::vector<ProcessId>& targets, bool closed,
                                    const std::optional<RestartFacts>& restart_facts) {
    LogEntry entry;
    entry.when = context.ops.now();
    entry.action = LogAction{ActionKind::SafeStop, 0};
    entry.name = label;
    entry.image = image;
    entry.pids = targets;
    entry.total = static_cast<uint32_t>(targets.size());
    if (closed) {
        entry.text = fmt::format("Asked {} to close. It closed.", label);
        entry.note = "It closed by itself.";
        // Restart details are stored only for a close that happened by itself. A process that is
        // left running needs no restart.
        if (restart_facts)
            entry.undo = UndoStart{restart_facts->path,     restart_facts->command_line, restart_facts->folder,
                                   restart_facts->elevated, restart_facts->file,         restart_facts->run_as};
    } else {
        entry.text = fmt::format("Asked {} to close.", label);
        entry.note = "It was still running. Left as it was.";
    }
    // The summary is built from the entry before the entry is moved into the log. Its id is filled
    // in only afterwards, from log_append.
    ActionSummary summary{entry.undo, entry.text, entry.note, 0, targets.size(), false};
    summary.id = log_append(context.log, std::move(entry));
    return summary;
}
