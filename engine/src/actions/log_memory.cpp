// The action log in memory and its queries (see log_memory.h).
#include "actions/log_memory.h"

#include <algorithm>

#include "processes/grouping.h"

namespace {

// The queries count an entry as undone only while the entry that undid it is in the log.
bool undone_now(const ActionLog& log, uint64_t id) {
    // An id still keyed here whose undoing entry was trimmed away finds no entry, so the entry
    // counts as not undone again: with 5 undone by 9 and 9 gone, 5 can be due or in effect once
    // more.
    const auto it = log.undone_by.find(id);
    return it != log.undone_by.end() && log_entry_with_id(log.entries, it->second) != nullptr;
}

}  // namespace

const LogEntry* log_entry_with_id(const std::vector<LogEntry>& entries, uint64_t id) {
    // lower_bound needs entries sorted by id; it lands on the first id not below the wanted one,
    // so for ids 2, 4, 7 and id 5 it lands on 7, the id test fails and the result is null.
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const LogEntry& entry, uint64_t wanted) { return entry.id < wanted; });
    return it != entries.end() && it->id == id ? &*it : nullptr;
}

void log_rebuild_index(ActionLog& log) {
    log.undone_by.clear();
    // Entries with undoes 0 undid nothing and are skipped; when two entries undo one id, the later
    // in id order overwrites, so the key maps to the highest undoing id.
    for (const LogEntry& entry : log.entries)
        if (entry.undoes != 0) log.undone_by[entry.undoes] = entry.id;
}

bool log_indexed_as_undone(const ActionLog& log, uint64_t id) { return log.undone_by.count(id) != 0; }

std::optional<LogEntry> log_find_entry(const std::vector<LogEntry>& entries, uint64_t id) {
    const LogEntry* entry = log_entry_with_id(entries, id);
    return entry ? std::optional<LogEntry>(*entry) : std::nullopt;
}

std::optional<LogEntry> log_undone_by(const ActionLog& log, uint64_t id) {
    const auto it = log.undone_by.find(id);
    // A key whose undoing entry was trimmed away passes this test but gives none from the lookup
    // below.
    if (it == log.undone_by.end()) return std::nullopt;
    return log_find_entry(log.entries, it->second);
}

std::vector<uint64_t> log_due_entries(const ActionLog& log, uint64_t now) {
    std::vector<uint64_t> due;
    // Walking the sorted entries yields the ids ascending; until 0 means no timed pause, and an
    // until equal to now is already due.
    for (const LogEntry& entry : log.entries)
        if (entry.until != 0 && entry.until <= now && !undone_now(log, entry.id)) due.push_back(entry.id);
    return due;
}

std::optional<LogEntry> log_in_effect_for(const ActionLog& log, ActionKind kind,
                                          const std::function<bool(const ProcessId&)>& test) {
    if (kind != ActionKind::Pause && kind != ActionKind::Resume && kind != ActionKind::LimitCores &&
        kind != ActionKind::RestoreCores && kind != ActionKind::LowerPriority)
        return std::nullopt;
    // Walking from the end visits the highest id first, so the first match is the newest entry.
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it) {
        if (!it->action || it->action->kind != kind || !has_undo(it->undo) || undone_now(log, it->id)) continue;
        if (std::any_of(it->pids.begin(), it->pids.end(), test)) return *it;
    }
    return std::nullopt;
}

std::set<ProcessId> log_held_processes(const ActionLog& log, ActionKind kind) {
    std::set<ProcessId> held;
    if (kind != ActionKind::Pause && kind != ActionKind::LimitCores && kind != ActionKind::RestoreCores &&
        kind != ActionKind::LowerPriority)
        return held;
    // The index test keeps an entry out even after its undoing entry is trimmed, where
    // log_in_effect_for would count it again.
    for (const LogEntry& entry : log.entries)
        if (entry.action && entry.action->kind == kind && has_undo(entry.undo) &&
            !log_indexed_as_undone(log, entry.id))
            held.insert(entry.pids.begin(), entry.pids.end());
    return held;
}

std::set<ProcessId> target_identity_set(const AppGroup& line, const ProcessInfo* process) {
    // A given process stands alone; the line's members are not added.
    if (process) return {ProcessId{process->pid, process->start_time}};
    std::set<ProcessId> ids;
    for (const ProcessInfo& member : line.members) ids.insert(ProcessId{member.pid, member.start_time});
    return ids;
}

std::optional<LogEntry> log_entry_to_restore(ActionKind kind, const std::set<ProcessId>& targets,
                                             const ActionLog& log) {
    ActionKind wanted;
    switch (kind) {
        case ActionKind::Resume: wanted = ActionKind::Pause; break;
        case ActionKind::RestoreCores: wanted = ActionKind::LimitCores; break;
        case ActionKind::RestorePriority: wanted = ActionKind::LowerPriority; break;
        default: return std::nullopt;
    }
    return log_in_effect_for(log, wanted, [&](const ProcessId& id) { return targets.count(id) != 0; });
}
