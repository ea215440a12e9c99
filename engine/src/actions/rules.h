#pragma once
// The user's rules ("when this program uses more than this much for this long, tell me or act
// on it"): their records, the file rules.txt that keeps them between runs, the normal form of
// a rule, and the small operations through which the window changes the store. Every change
// saves the whole file at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "sys/files.h"

// Whom a rule watches: any program (every app line but the two that gather Windows' parts), the
// whole PC, or one app line by its key. key and name are empty unless kind is App.
struct RuleWho {
    enum Kind : uint8_t { Any = 0, Pc = 1, App = 2 };
    Kind kind = Any;
    std::string key;   // the app line's key
    std::string name;  // the app's display name when the rule was made; may be empty

    bool operator==(const RuleWho&) const = default;
};

// What a rule measures; the values are its order in the editor.
enum class RuleResource : uint8_t { Processor = 0, Memory = 1, Disk = 2, Gpu = 3, Network = 4 };

// What a rule does when it fires; the values are its order in the editor.
enum class RuleAct : uint8_t { Tell = 0, LowerPriority = 1, LimitCores = 2, Pause = 3, End = 4 };

// How many firings a rule keeps once it fires again: the oldest go first.
inline constexpr size_t kept_rule_firings = 5;

// One time a rule fired.
struct RuleFiring {
    uint64_t time = 0;  // Unix seconds
    std::string name;   // what it fired on; "The PC" for a rule on the PC

    bool operator==(const RuleFiring&) const = default;
};

struct RuleAsRead;

struct Rule {
    uint64_t id = 0;  // 1 or more, unique in the store
    RuleWho who;
    uint64_t amount = 1;  // the step of the resource's amount scale: 0, 1 or 2
    RuleResource resource = RuleResource::Processor;
    uint32_t minutes = 5;  // how long the condition must hold: 1, 5, 15 or 60
    RuleAct act = RuleAct::Tell;
    bool on = false;
    bool end_confirmed = false;     // the user answered "Keep it" to an end rule's question
    std::vector<RuleFiring> fired;  // oldest first; a firing keeps at most five
    // The rule's line as read; none for a rule made here. A save writes back each field whose
    // part of the rule (who with key and name, amount, resource, minutes, act, on, end-confirmed,
    // the firings) is unchanged since, and every field of a key this version does not know, so
    // that what it does not take (a word of another version, "on=yes", an act the rule cannot do
    // here) is kept. Shared by the copies, never changed.
    std::shared_ptr<const RuleAsRead> as_read;

    // Rules are equal when they say the same, whatever their lines as read.
    bool operator==(const Rule& other) const {
        return std::tie(id, who, amount, resource, minutes, act, on, end_confirmed, fired) ==
               std::tie(other.id, other.who, other.amount, other.resource, other.minutes, other.act, other.on,
                        other.end_confirmed, other.fired);
    }
};

// A rule's line as read: its fields, "key=value" (escaped, the bytes unchanged), in line order,
// and the rule they gave (without a line as read).
struct RuleAsRead {
    std::vector<std::string> fields;
    Rule rule;
};

// A comment line of rules.txt other than the header, as read: a save puts it back before the
// first rule whose id is above after.
struct RulesComment {
    uint64_t after = 0;  // the largest id of the rules above it; 0 = none
    std::string text;    // its bytes, without the line end
    bool operator==(const RulesComment&) const = default;
};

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

// The program choices the rule editor offers for "who": any program, the PC, then apps.
using RuleProgramChoices = std::vector<RuleWho>;

// The first line of rules.txt.
inline constexpr std::string_view rules_header =
    "# Varnoke rules. One rule per line. Written by Varnoke; safe to delete.";

// The line after the header that keeps the highest id ever given, so that the id of a removed
// rule is never given again; a file without it (or an older program) goes by its rules' ids.
inline constexpr std::string_view last_rule_id_key = "last-id";

// The largest id a rule has: the window carries a rule's id as a 32-bit number. A line with a
// larger id makes no rule, and a last-id at or past it leaves no id for a new rule.
inline constexpr uint64_t largest_rule_id = INT32_MAX;

// The rules of the text's valid lines, in file order; a line that fails any check is skipped
// whole. Lines may end in LF or CR LF.
std::vector<Rule> parse_rules_text(std::string_view text);

// The highest id the text gives: its last-id line, its largest rule id, or the largest id up to
// largest_rule_id that a line which makes no rule carries (line_id_field), whichever is highest.
uint64_t last_rule_id(std::string_view text);

// A file's text read: its rules sorted by id (invalid UTF-8 in what they take becomes U+FFFD), of
// lines with the same id the one nearer the top; the lines that are neither blank, a comment, the
// last-id line nor such a rule (damaged, with an id past largest_rule_id or one a line above has,
// or with a field longer than largest_line_field), byte for byte in file order; its comment lines
// but the header, in file order; and last_rule_id.
struct RulesRead {
    std::vector<Rule> rules;
    std::vector<std::string> unreadable;
    uint64_t last_id = 0;
    std::vector<RulesComment> comments;
};
RulesRead read_rules_text(std::string_view text);

// The store of the file at path: its rules sorted by id, the first line of each id kept; an
// unreadable or missing file gives no rules (unread set for one that exists). Never writes.
RuleStore load_rules(const std::string& path);

// The rule's line of rules.txt, without its line end: its fields as read where its parts are
// unchanged (as_read), so long as the line reads back as the rule; otherwise the rule's
// own fields, then the read fields of unknown keys.
std::string write_rule_line(const Rule& rule);

// The whole file: the header, the last-id line (the higher of last_id and the rules' largest id;
// none while both are 0), then each rule's line with the comments back in their places, then
// kept_lines as they are, each ended by LF.
std::string rules_text(const std::vector<Rule>& rules, uint64_t last_id = 0,
                       const std::vector<std::string>& kept_lines = {},
                       const std::vector<RulesComment>& comments = {});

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
// while that stamp is recent (another copy saved it), taking in that copy's changes while keeping this store's own unsaved ones (merge_rules).
// Gives the rules whose conditions that changed or removed, by id; firings alone are no change.
// A missing file, or one that cannot be read now, leaves the store as it is.
std::vector<RuleChange> reread_rules(RuleStore& store);

// Under the lock file rules.lock beside it, which another copy saves under too: reads the file
// again (through its bound), keeps its lines that make no rule as they are after the rules,
// merges this store's changes into it (merge_rules; the store then holds the merged rules;
// a missing file takes the store's rules whole) and writes the whole file through a ".tmp"
// sibling and a rename. Sets not_saved on failure (the file stays as it was: also while the lock
// stays taken through lock_attempts tries 50 ms apart, the file cannot be read, or the text
// would be longer than the program reads of it) and clears it on success. A file that could not
// be read is left alone: the store is then not saved.
void save_rules(RuleStore& store, int lock_attempts = 20);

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

// Brings a rule into normal form: a network rule watches the PC and tells; a rule on any
// program or the PC tells; end_confirmed only on an end rule for an app; amount at most 2;
// minutes 1, 5, 15 or 60 (else 5).
void normalize_rule(Rule& rule);

// Gives the rule the next id (after last_id and the largest), normalises it, appends it, marks it fresh
// and saves; returns the id. When no id is left (largest_line_id), adds nothing, sets full
// and returns 0.
uint64_t add_rule(RuleStore& store, Rule rule);

bool is_fresh_rule(const RuleStore& store, uint64_t id);

// Removes every rule with the id and saves, whether or not one had it.
void remove_rule(RuleStore& store, uint64_t id);

// The operations below leave the store and the file alone when no rule has the id. Each gives
// true when it changed the rule and saved the store; the caller then forgets the rule's state
// in the rule engine.

// Switches the rule on or off and marks it fresh.
bool set_rule_on(RuleStore& store, uint64_t id, bool on);

// The end question: keep sets end_confirmed, otherwise the rule tells from now on. Marks it
// fresh.
bool answer_end_question(RuleStore& store, uint64_t id, bool keep);

// One field from the rule editor (0 program, 1 amount, 2 resource, 3 minutes, 4 act) set to the
// entry at index (negative counts as 0; an index past the field's choices changes nothing),
// then normalised. Only a rule that differs afterwards is marked fresh and saved. Choosing
// another program takes back the consent to end.
bool change_rule_field(RuleStore& store, uint64_t id, int32_t field, int32_t index, const RuleProgramChoices& choices);
