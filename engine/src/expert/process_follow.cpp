/*
 * Keeps the process pane on one process across snapshots, identified by pid and start time.
 * follow_selection turns the list's selection into an app line and a candidate pid. show switches
 * to that process only when its identity changes: it drops the old kept handle, keeps the new one,
 * clears per-process results and starts the deep read. When the selection no longer resolves to a
 * process, the shown one is forgotten if it still runs in the snapshot. If it has gone, it stays
 * shown with its exit code, but only when access reports a code other than still_active.
 * pending_reads outlives forget_shown, so later deep_read_done calls still find their entries.
 */
#include "expert/process_follow.h"

#include <algorithm>

namespace {

// The exit code that the header gives for a process that still runs; any other code means it has
// ended.
constexpr uint32_t still_active = 259;

const AppGroup* line_with_key(const Snapshot& snapshot, const std::string& key) {
    for (const AppGroup& line : snapshot.apps)
        if (line.key == key) return &line;
    return nullptr;
}

const ProcessInfo* member(const AppGroup& line, uint32_t pid) {
    for (const ProcessInfo& p : line.members)
        if (p.pid == pid) return &p;
    return nullptr;
}

bool in_snapshot(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps)
        if (member(line, pid)) return true;
    return false;
}

void show(ProcessPaneState& state, const AppGroup& line, const ProcessInfo& process, const ShownProcessAccess& access,
          const ReadStarter& start_read) {
    // Same pid and same start time is the same process, so nothing is redone; a reused pid with a
    // new start time still switches.
    if (state.shown && state.shown->pid == process.pid && state.shown->start == process.start_time) return;
    if (state.shown && access.drop) access.drop();
    // The line key is stored only when the line has two or more members.
    state.shown = ShownProcess{line.members.size() >= 2 ? std::optional<std::string>(line.key) : std::nullopt,
                               process.pid, process.start_time};
    if (access.keep) access.keep(process.pid, process.start_time);
    state.exit.reset();
    state.start_addresses.clear();
    state.thread_services.clear();
    state.asked_threads.clear();
    // Pending reads for other pids are dropped, but those for this pid stay, so start_deep_read
    // sees an under-way read of this process as a duplicate and does not start it twice.
    std::erase_if(state.pending_reads, [&](const auto& read) { return read.second != process.pid; });
    start_deep_read(state, read_deep, process.pid, start_read);
}

}  // namespace

void forget_shown(ProcessPaneState& state, const ShownProcessAccess& access) {
    if (state.shown && access.drop) access.drop();
    // Moved out first because assigning a fresh ProcessPaneState would empty it.
    const std::set<std::pair<std::string, uint32_t>> pending = std::move(state.pending_reads);
    state = ProcessPaneState{};
    // Reads under way stay recorded, so their answers still clear them when they come.
    state.pending_reads = pending;
}

void follow_selection(ProcessPaneState& state, const std::optional<ProcessSelection>& selection,
                      const Snapshot& snapshot, const ShownProcessAccess& access, const ReadStarter& start_read) {
    // The sticky pane click lasts only while the selection is a whole line (pid 0); a row
    // selection or no selection ends it.
    if (!selection || selection->pid != 0) state.sticky.reset();
    const AppGroup* line = selection ? line_with_key(snapshot, selection->line_key) : nullptr;
    if (line && !line->members.empty()) {
        uint32_t candidate = selection->pid;
        // A whole-line selection prefers the sticky pid if it is still in the line, then the lead
        // pid if it is a member, then the first member.
        if (candidate == 0) {
            if (state.sticky && member(*line, *state.sticky))
                candidate = *state.sticky;
            else
                candidate = member(*line, line->lead_pid) ? line->lead_pid : line->members.front().pid;
        }
        if (const ProcessInfo* process = member(*line, candidate)) {
            show(state, *line, *process, access, start_read);
            return;
        }
    }
    if (!state.shown) return;
    // The selection moved away but the process still runs, so it is simply forgotten; only a
    // vanished process is kept for its exit.
    if (in_snapshot(snapshot, state.shown->pid)) {
        forget_shown(state, access);
        return;
    }
    // Already recorded as ended, so it stays shown without asking for the exit code again.
    if (state.exit) return;
    const std::optional<uint32_t> code = access.exit_code ? access.exit_code() : std::nullopt;
    if (code && *code != still_active) {
        // The end time is 0 when no clock function is given.
        state.exit = ProcessExit{*code, access.now ? access.now() : 0};
        return;
    }
    // No readable exit code, or the process still runs though it is missing from the snapshot:
    // forgotten.
    forget_shown(state, access);
}

void start_deep_read(ProcessPaneState& state, const std::string& kind, uint32_t pid, const ReadStarter& start_read) {
    if (kind == read_deep && state.deep && state.deep->first == pid) return;
    if (kind == read_modules && state.modules && state.modules->first == pid) return;
    if (kind == read_handles && state.handles && state.handles->first == pid) return;
    // insert fails when the same kind and pid are already pending, which keeps reads from
    // doubling.
    if (!state.pending_reads.insert({kind, pid}).second) return;
    // With no starter, or when the start fails, the entry is removed so a later call can try
    // again.
    if (!start_read || !start_read(kind, pid)) state.pending_reads.erase({kind, pid});
}

void deep_read_done(ProcessPaneState& state, const std::string& kind, uint32_t pid) {
    state.pending_reads.erase({kind, pid});
}

void read_again(ProcessPaneState& state) {
    // Nothing to redo when no process is shown; the deep result is kept, and asked_threads is
    // cleared so thread services are asked again.
    if (!state.shown) return;
    state.modules.reset();
    state.handles.reset();
    state.start_addresses.clear();
    state.asked_threads.clear();
}
