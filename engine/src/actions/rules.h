#pragma once
// The user's rules ("when this program uses more than this much for this long, tell me or act
// on it"): their records, their lines and text in rules.txt, and the normal form of a rule. The
// file's reading, merging and saving are in rules_file.h, the window's changes in rule_edits.h.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>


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
inline constexpr size_t rule_resource_count = 5;

// What a rule does when it fires; the values are its order in the editor.
enum class RuleAct : uint8_t { Tell = 0, LowerPriority = 1, LimitCores = 2, Pause = 3, End = 4 };
inline constexpr size_t rule_act_count = 5;

// How long a rule's condition may have to hold, in minutes, in the editor's order.
inline constexpr std::array<uint32_t, 4> rule_minute_choices = {1, 5, 15, 60};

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
// the rule they gave (without a line as read), and the CRs that ended it before its LF, which
// the line keeps when it is written again.
struct RuleAsRead {
    std::vector<std::string> fields;
    Rule rule;
    std::string crs;
};

// A comment line of rules.txt other than the header, as read: a save puts it back before the
// first rule whose id is above after.
struct RulesComment {
    uint64_t after = 0;  // the largest id of the rules above it; 0 = none
    std::string text;    // its bytes, without the LF that ends it
    bool operator==(const RulesComment&) const = default;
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

// The rule's line of rules.txt, without its line end: its fields as read where its parts are
// unchanged (as_read), so long as the line reads back as the rule; otherwise the rule's
// own fields, then the read fields of unknown keys.
std::string write_rule_line(const Rule& rule);

// The whole file: the header, the last-id line (the higher of last_id and the rules' largest id;
// none while both are 0), then each rule's line (with the CRs it was read with) with the comments
// back in their places, then kept_lines as they are, each ended by LF.
std::string rules_text(const std::vector<Rule>& rules, uint64_t last_id = 0,
                       const std::vector<std::string>& kept_lines = {},
                       const std::vector<RulesComment>& comments = {});

// Brings a rule into normal form: a network rule watches the PC and tells; a rule on any
// program or the PC tells; end_confirmed only on an end rule for an app; amount at most 2;
// minutes 1, 5, 15 or 60 (else 5).
void normalize_rule(Rule& rule);

// The id after largest, or none past largest_rule_id.
std::optional<uint64_t> next_rule_id(uint64_t largest);
