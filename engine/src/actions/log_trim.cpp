// The action log's trims (see log_trim.h).
#include "actions/log_trim.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr size_t entries_kept = 500;
constexpr size_t protected_in_effect = 64;
constexpr uint64_t rewrite_budget = 393'216;

// What the trims protect.
bool in_effect(const ActionLog& log, const LogEntry& entry) {
    if (log_indexed_as_undone(log, entry.id)) return false;
    if (entry.until != 0) return true;
    if (!entry.action || !has_undo(entry.undo)) return false;
    const ActionKind kind = entry.action->kind;
    return kind == ActionKind::Pause || kind == ActionKind::LimitCores || kind == ActionKind::LowerPriority;
}

// A timed pause that nothing has undone yet: its processes wait for this entry to resume them.
bool pending_timed_pause(const ActionLog& log, const LogEntry& entry) {
    return entry.until != 0 && !log_indexed_as_undone(log, entry.id);
}

void remove_marked(std::vector<LogEntry>& entries, const std::vector<bool>& remove) {
    size_t index = 0;
    std::erase_if(entries, [&](const LogEntry&) { return remove[index++]; });
}

}  // namespace

void log_count_trim(ActionLog& log) {
    if (log.entries.size() <= entries_kept) return;
    std::set<uint64_t> kept;
    for (auto it = log.entries.rbegin(); it != log.entries.rend() && kept.size() < protected_in_effect; ++it)
        if (in_effect(log, *it)) kept.insert(it->id);

    size_t to_remove = log.entries.size() - entries_kept;
    std::vector<bool> remove(log.entries.size(), false);
    // An entry not yet saved goes only after every saved one: its id is taken again when it is
    // written, so a low id says nothing of its age, and the file has no copy of it.
    for (const bool unsaved_pass : {false, true}) {
        // Never the newest entry: when everything older is protected, that is the entry just added.
        for (size_t i = 0; i + 1 < log.entries.size() && to_remove > 0; ++i) {
            const LogEntry& entry = log.entries[i];
            if (log.unsaved_ids.contains(entry.id) != unsaved_pass || kept.count(entry.id) ||
                pending_timed_pause(log, entry))
                continue;
            remove[i] = true;
            --to_remove;
        }
    }
    remove_marked(log.entries, remove);
}

size_t log_size_trim(ActionLog& log) {
    uint64_t total = 0;
    for (const LogEntry& entry : log.entries) total += write_log_line(entry).size() + 1;
    uint64_t kept = log_header.size() + 1;
    for (const UnreadableLogLine& line : log.unreadable_lines) kept += line.text.size() + 1;
    const uint64_t budget = std::min(rewrite_budget, largest_log_to_read > kept ? largest_log_to_read - kept : 0);
    std::vector<bool> remove(log.entries.size(), false);
    size_t for_the_bound = 0;
    // Removing an entry changes no other entry's standing, so one pass from the oldest is
    // the same as looking for the oldest removable entry again after each removal.
    for (size_t i = 0; i + 1 < log.entries.size() && total > budget; ++i) {
        if (in_effect(log, log.entries[i])) continue;
        remove[i] = true;
        if (total <= rewrite_budget) ++for_the_bound;
        total -= write_log_line(log.entries[i]).size() + 1;
    }
    remove_marked(log.entries, remove);
    return for_the_bound;
}
