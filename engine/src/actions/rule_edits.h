#pragma once
// The small operations through which the window changes the rules: each change saves the whole
// file at once (save_rules).

#include <cstdint>

#include "actions/rules.h"
#include "actions/rules_file.h"

// Gives the rule the next id (after last_id and the largest), normalises it, appends it, marks it fresh
// and saves; returns the id. When no id is left (largest_line_id), adds nothing, sets full
// and returns 0.
uint64_t add_rule(RuleStore& store, Rule rule);

// Whether the rule was added, switched, answered or edited here since this start.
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
