#pragma once
// The Action log page as plain records: its description line, its empty text and its rows,
// newest first under a heading for each local day, each with its time, its status and the verb
// of its undo button where an undo is still possible.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "processes/snapshot.h"

// How many entries the log keeps, as its description says.
inline constexpr int action_log_kept_entries = 500;

inline constexpr std::string_view action_log_empty_text =
    "Nothing yet. When Varnoke ends, pauses or changes a program, it shows here, with a way to undo it where there "
    "is one.";

// How many lines of the file could not be read as entries and that they are left in it, in a
// sentence naming the file; empty when every line read.
std::string action_log_unreadable_sentence(const ActionLog& log);

// How many entries this process took out of the file only to keep it within what Varnoke reads
// of it (dropped_for_size), in a sentence naming the file; empty when none.
std::string action_log_dropped_sentence(const ActionLog& log);

// While entries wait in memory for the file (unsaved_ids), the window tries to write them again
// this often (a file time span: one minute), besides with the next entry and at exit.
inline constexpr uint64_t log_save_retry_span = 60 * 10'000'000ULL;

// Whether a try of the waiting entries is due at now, the last try having been at tried (file
// times); a clock set back makes it due.
bool log_save_retry_due(uint64_t now, uint64_t tried);

// The line under the page's title: the kept count, or why the log could not be read or saved
// (with the reason, and whether it is tried again); then the unreadable lines' sentence and the
// dropped entries' one.
std::string action_log_note(const ActionLog& log);

// The text of an empty page: that nothing happened yet, or that the file could not be read.
std::string action_log_empty(const ActionLog& log);

// The ids of the startup and window changes that a later entry changed again: putting one back
// would undo that later change too, so they offer no undo.
std::set<uint64_t> superseded_changes(const ActionLog& log);

// The page's rows. `latest` (may be null) says which of the entries' processes still run and
// which are paused; the clock words the days and times. A superseded change offers no undo, nor
// does an entry whose undo this run would refuse (undo_refused, may be empty).
std::vector<ActionLogRow> action_log_rows(const ActionLog& log, const Snapshot* latest, const LocalClock& clock,
                                          const std::function<bool(const LogEntry&)>& undo_refused = {});
