#pragma once
// rules.txt, which keeps the rules between runs and which other copies of the program, and the
// user's editor, may change at any moment: the store of the rules and the file as last seen,
// its load, the merge of this store's changes over the file as it is now, its save, and its
// reading again while the program runs.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actions/rules.h"
#include "sys/files.h"

// What a store last saw of its file, to tell when another copy has written it since. A file
// written again within the file system's time step keeps its stamp, so the bytes are compared
// too until the stamp is older than that step.
struct RulesFileSeen {
    FileStamp stamp;
    size_t hash = 0;       // of the bytes
    bool settled = false;  // the stamp alone tells a later write
};

// The app's rules, in ascending id order, and where they are kept.
struct RuleStore {
    std::vector<Rule> rules;
    std::vector<Rule> on_disk;       // the rules as this store last read or wrote the file
    std::optional<RulesFileSeen> seen;  // the file then
    uint64_t last_id = 0;            // the highest id ever given here or in the file; never given again
    std::string path;                // rules.txt in the data folder
    std::set<uint64_t> fresh_ids;    // rules added, switched, answered or edited since this start
    bool not_saved = false;          // the last save failed; the rules live only in memory
    std::string save_error;          // then why, naming the file
    bool unread = false;             // the file exists but could not be read: not written until it is
    std::string read_error;          // then why, naming the file
    std::optional<FileStamp> unread_stamp;  // then its stamp at that read (none: none could be had)
    // The file's lines that make no rule (read_rules_text), byte for byte, kept when it is written.
    std::vector<std::string> unreadable_lines;
    std::vector<RulesComment> comment_lines;  // and its comments
    bool full = false;               // the last add found no id left for a new rule
};

// The store of the file at path: its rules sorted by id, the first line of each id kept; an
// unreadable or missing file gives no rules (unread set for one that exists). Never writes.
RuleStore load_rules(const std::string& path);

// The rules to write when another copy may have written the file since this store's copy of it
// (on_disk): the file's rules as they are now (file), with what this store changed since put
// over them, field by field: the fields it edited, the firings it added, its additions and
// removals. A rule that only fired here and that the file no longer has stays gone. A rule this
// store added under an id the file has given meanwhile (file_last_id: last_rule_id of the file)
// takes the next id after last_id (the highest id this store gave; raised to every id the result
// holds or the file gave); renumbered maps such ids to the new ones.
std::vector<Rule> merge_rules(const std::vector<Rule>& on_disk, const std::vector<Rule>& mine,
                              const std::vector<Rule>& file, uint64_t file_last_id, uint64_t& last_id,
                              std::vector<std::pair<uint64_t, uint64_t>>& renumbered);

// How reading the file again changed one of the store's rules.
struct RuleChange {
    enum Kind : uint8_t { Removed, SwitchedOff, Changed };
    uint64_t id = 0;
    Kind kind = Changed;
    bool operator==(const RuleChange&) const = default;
};

// Reads the file again when its size or time differs from what the store saw, or its bytes do
// while that stamp is recent (another copy saved it), taking in that copy's changes while keeping
// this store's own unsaved ones (merge_rules). What another writer wrote is taken in only once
// two reads agree (read_steadily), so that a file read while an editor writes it removes no rule.
// Gives the rules whose conditions that changed or removed, by id; firings alone are no change.
// A missing file, or one that cannot be read now or keeps changing, leaves the store as it is.
std::vector<RuleChange> reread_rules(RuleStore& store);

// Under the lock file rules.lock beside it, which another copy saves under too: reads the file
// again (through its bound) until two reads agree, keeps its lines that make no rule as they are
// after the rules, merges this store's changes into it (merge_rules; the store then holds the
// merged rules; a missing file takes the store's rules whole) and writes the whole file through a
// ".tmp" sibling and a rename, merging again when the file changed before the rename
// (save_merged). Sets not_saved on failure (the file stays as it was: also while the lock stays
// taken through lock_attempts tries 50 ms apart, the file cannot be read or keeps changing, or
// the text would be longer than the program reads of it) and clears it on success. A file that
// could not be read is left alone: the store is then not saved.
// Gives the ids of this store's additions that the merge moved, each with its new id.
std::vector<std::pair<uint64_t, uint64_t>> save_rules(RuleStore& store, int lock_attempts = 20);

// What retry_rules_save did.
struct RulesRetry {
    bool changed = false;                          // the file was read in, or the store saved
    std::vector<uint64_t> moved;                   // ids of rules made here that took other ids
};

// While the store waits: a file that could not be read is read again once its stamp changed,
// or while a change made here waits to be saved (a file another program held open unshared
// keeps its stamp); once it reads, its rules are taken in with the rules made here meanwhile
// over them (one whose id the file has takes the next id). Then a save that failed is tried
// again, with lock_attempts tries of the lock. Does nothing while nothing waits.
RulesRetry retry_rules_save(RuleStore& store, int lock_attempts = 1);
