#pragma once
// The action log in memory (what this process holds of it and knows of its file) and what it
// answers: the entry with an id, what undid an entry, the timed pauses due, what is in effect.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/log_lines.h"
#include "base/process_id.h"

// How long a save waits for the log's lock file while another copy holds it. While the log file
// changes (its size or last-write time), copies are writing it in turn and the save waits on, up
// to most_ms in all; a log left as it is for still_ms means a holder that is stuck. A lock file
// that cannot be taken for another reason is tried for about a second. 0 and 0: one try.
struct LogLockWait {
    uint32_t still_ms = 10'000;  // longer than a save takes on a slow or busy disk
    uint32_t most_ms = 30'000;
};

// The log in memory and what this process knows of its file.
struct ActionLog {
    std::vector<LogEntry> entries;           // sorted by id, one entry per id
    std::map<uint64_t, uint64_t> undone_by;  // undone entry's id -> the id of the entry that undid it
    std::set<uint64_t> own_ids;              // ids this process appended
    std::set<uint64_t> unsaved_ids;          // own entries not yet in the file
    std::map<uint64_t, uint64_t> renumbered; // this run: an id log_append gave -> the entry's id now
    std::optional<std::string> path;         // actions.log; absent for a log kept in memory only
    std::optional<uint64_t> file_size;       // the file's size when last read or written here
    std::optional<uint64_t> file_time;       // its last-write time then (a file time)
    uint64_t file_entries = 0;               // the entries it held then
    bool not_saved = false;                  // the last append could not be written to the file
    std::string save_error;                  // then why, in sentences naming the file; else empty
    std::string read_error;                  // why the file could not be read at its last reading, naming it; else empty
    std::vector<UnreadableLogLine> unreadable_lines;  // the file's lines that give no entry, kept when it is written
    // Entries this process's rewrites took out of the file only to keep it within what is read
    // of it (log_size_trim), which the program says.
    uint64_t dropped_for_size = 0;
    LogLockWait lock_wait;                   // how long an append waits for another writer's lock
};

// The entry with this id in entries sorted by id, or null; log_find_entry without the copy.
const LogEntry* log_entry_with_id(const std::vector<LogEntry>& entries, uint64_t id);

// Fills undone_by from the entries.
void log_rebuild_index(ActionLog& log);

// Whether undone_by holds the entry. The two tests of whether an entry is undone differ once its
// undoing entry is trimmed away: the trims and the held set go by this index, which keeps the
// entry's key until it is rebuilt; the other queries count an entry as undone only while the
// entry that undid it is in the log.
bool log_indexed_as_undone(const ActionLog& log, uint64_t id);

// The entry with this id, by binary search over entries sorted by id.
std::optional<LogEntry> log_find_entry(const std::vector<LogEntry>& entries, uint64_t id);

// The entry that undid the entry with this id, while it is still in the log.
std::optional<LogEntry> log_undone_by(const ActionLog& log, uint64_t id);

// Ids, ascending, of the timed pauses whose until is not after now and that nothing undid.
std::vector<uint64_t> log_due_entries(const ActionLog& log, uint64_t now);

// The newest entry of kind (Pause, Resume, LimitCores, RestoreCores or LowerPriority) with undo
// data, not undone, one of whose processes passes test.
std::optional<LogEntry> log_in_effect_for(const ActionLog& log, ActionKind kind,
                                          const std::function<bool(const ProcessId&)>& test);

// The processes named by entries of kind (Pause, LimitCores, RestoreCores or LowerPriority) that
// have undo data and whose id is not a key of undone_by.
std::set<ProcessId> log_held_processes(const ActionLog& log, ActionKind kind);

struct AppGroup;
struct ProcessInfo;

// The identities a target stands for: the given process, or else every member of the line.
std::set<ProcessId> target_identity_set(const AppGroup& line, const ProcessInfo* process);

// For Resume, RestoreCores or RestorePriority: the newest Pause, LimitCores or LowerPriority
// entry with undo data, not undone, that reached one of targets (the target's identities).
std::optional<LogEntry> log_entry_to_restore(ActionKind kind, const std::set<ProcessId>& targets,
                                             const ActionLog& log);
