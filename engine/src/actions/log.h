#pragma once
// The action log: every action the program takes, with what undoes it. Here its storage, which
// the window, --act and a second copy of the program share: appends under the lock file
// actions.lock, rewrites through actions.tmp. The records and their text are in log_lines, the
// log in memory and its queries in log_memory, the trims in log_trim.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

#include "actions/log_lines.h"
#include "actions/log_memory.h"
#include "actions/log_trim.h"

// Why a data file at path could not be read or written: a folder in the file's place is named as
// one, anything else says the error.
std::string data_file_failure(const std::string& path, const Error& error);

// The log of the file at path; an unreadable or missing file gives an empty log, the unreadable
// one with read_error (also when a file stands in place of a folder on its way). Never writes.
ActionLog load_action_log(const std::string& path);

// The file as read and parsed ahead of an action (log_read_ahead): the append that follows reads
// the file again under the lock and takes these lines instead of parsing it again only when it
// holds the very same bytes, so that a large file's slow parse comes before the action and not
// between the action and its entry.
struct LogReadAhead {
    std::string bytes;
    LogText text;
};

// The file of a log with a path as it is now; none when it is missing or cannot be read (the
// append then reads it under the lock as it always does). Takes no lock and changes nothing.
std::optional<LogReadAhead> log_read_ahead(const ActionLog& log);

// Gives the entry the next id, adds it and writes it; returns the id. When the file cannot be
// written, or its lock cannot be had within the log's lock_wait, or the file would grow past
// largest_log_to_read (what the program reads of it), the entry stays in memory and
// not_saved and save_error are set. When no id is left (the log or the file holds largest_line_id), the entry is
// not kept, not_saved is set and 0 is returned. A line is only written under the lock, with an
// id after every id of the file as read under that lock, the id field of a line that gives no
// entry included (last_log_id): entries kept in memory get the next free ids
// after the file's highest then (their references follow, and renumbered records the move), and
// are written with the new one. A file written whole keeps the lines of the file as read under
// the lock that give no entry, in their places; they count for no entry, neither towards the 500
// kept nor towards the 599 after which the file is written whole.
// ahead: the file as read before the action (log_read_ahead), none when not read ahead.
uint64_t log_append(ActionLog& log, LogEntry entry, std::optional<LogReadAhead> ahead = std::nullopt);

// Writes the entries kept in memory (unsaved_ids) as log_append does, without a new one, waiting
// for the lock as wait says (one try for LogLockWait{0, 0}): an entry whose write found the lock
// held or the disk full is not lost while nothing else is logged, nor at exit. True when none is
// left unsaved.
bool log_save_unsaved(ActionLog& log, LogLockWait wait);

// Whether a save whose last try of the lock failed tries again: waited since its first try, the
// log file unchanged for unchanged (since its last change seen, or the first try), refused for
// how long the tries in a row up to the last have found the lock file refused for a reason other
// than another copy holding it (none when the last found it held). A Windows lock file its last
// holder just closed refuses access until it is gone, so one refusal late in a long wait is no
// reason to stop.
bool log_lock_wait_goes_on(const LogLockWait& wait, std::chrono::milliseconds waited,
                           std::chrono::milliseconds unchanged, std::optional<std::chrono::milliseconds> refused);

// The id an entry has now, from the id log_append gave it: an entry this run could not save at
// once may have moved (more than once, and onto an id another of its entries was given).
uint64_t log_current_id(const ActionLog& log, uint64_t id);

// Re-reads the file when its size or last-write time changed since this process last saw it;
// true when the set of ids or of unreadable lines changed, or the file could be read where it
// could not, or the other way round (read_error). This process's own entries stay as they are in memory.
bool log_reload(ActionLog& log);
