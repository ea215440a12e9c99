#pragma once
// What a rule means and how it reads: the amount scale of each resource, the words and the
// sentence of a rule, the ready-made rules, the program choices of the rule editor, the Rules
// page model and the notice of a rule that tells.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/carry_out.h"
#include "actions/rule_edits.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "processes/snapshot.h"

// The value a measure must exceed for the step (a share 0..1, or bytes per second); a step above
// 2 counts as 2.
double rule_step_value(RuleResource resource, uint64_t amount);

// "any program", "the PC", or the app's name.
std::string rule_who_text(const RuleWho& who);
// "the processor", "the memory", "the disk", "the GPU", "the network".
std::string resource_phrase(RuleResource resource);
// "tell me", "lower its priority", "limit its cores", "pause it", "end it".
std::string act_phrase(RuleAct act);
// "1 minute", "an hour", "5 minutes".
std::string minutes_phrase(uint32_t minutes);
// "a quarter", "half", "80%", or "10 MB/s" and the like for the disk and the network.
std::string amount_word(RuleResource resource, uint64_t amount);

// "When any program uses more than half of the processor for 5 minutes, tell me."
std::string rule_sentence(const Rule& rule);

// The five ready-made rules, each on, telling, with id 0.
std::vector<Rule> default_rule_suggestions();

// A ready-made rule the store does not hold yet.
struct RuleSuggestion {
    size_t index = 0;  // into default_rule_suggestions()
    std::string sentence;
    bool operator==(const RuleSuggestion&) const = default;
};

// The ready-made rules not present in rules (the same who, amount, resource, minutes and act),
// in ready-made order.
std::vector<RuleSuggestion> rule_suggestion_rows(const std::vector<Rule>& rules);

// Adds a copy of the ready-made rule at index of rule_suggestion_rows (negative counts as 0);
// an index past them adds nothing. Gives the new id, or 0.
uint64_t add_ready_rule(RuleStore& store, int32_t index);

// A new rule: on who, half of the processor for 5 minutes, tell me, switched on.
Rule starting_rule(RuleWho who);

// Any program, the PC, then every app line of the snapshot (never this program's nor the two
// Windows lines), by kind and then name, one per name.
RuleProgramChoices rule_program_choices(const Snapshot* latest, uint32_t own_pid);

// The line under a rule on the Rules page.
std::string rule_state_line(const Rule& rule, const LocalClock& clock);

RuleRow rule_row(const Rule& rule, const LocalClock& clock);

// The rules the Rules page builds rows for: each row is a whole editor, and a file may hold
// thousands. The rest stay in the file and still act.
inline constexpr size_t most_rules_shown = 100;

// What the Rules page shows: one row per rule (the newest most_rules_shown), the ready-made
// sentences, the editor's program choices in words, and a note when the rules could not be
// saved, or are not all shown.
struct RulesPageModel {
    std::vector<RuleRow> rows;
    std::vector<std::string> suggestions;
    std::vector<std::string> targets;
    std::string note;
};

// Rebuilds the page; stored (the program choices the window keeps for the editor) is replaced
// when the snapshot gives other choices.
RulesPageModel rules_page_model(const RuleStore& store, const Snapshot* latest, uint32_t own_pid,
                                RuleProgramChoices& stored, const LocalClock& clock);

// Codes of a rule notice's buttons.
inline constexpr uint32_t code_show_it = 7;
inline constexpr uint32_t code_rules = 8;

// What a firing rule shows: a balloon from the notification-area icon (title and balloon) and a
// notice in the window (title and body). key is the candidate's: the window keeps it as the app
// last told about ("::pc" for the PC, which has none).
struct RuleNotice {
    std::string title;
    std::string balloon;
    std::string body;
    std::string key;
    bool operator==(const RuleNotice&) const = default;
};

// The window's notice: waiting tone, not persistent, no entry; "Show it" (unless the notice is
// about the PC), "Rules" and "Action log".
Notice rule_notice(const RuleNotice& notice);
