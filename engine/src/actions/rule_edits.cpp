/*
 * Carries out the rule editor's changes on a RuleStore. It finds the rule by id, changes it,
 * normalises it, marks it fresh and writes the whole store with save_rules. add_rule picks ids
 * from both last_id and the ids actually present, and it takes on any id that save_rules
 * reassigns.
 */
#include "actions/rule_edits.h"

#include <algorithm>

namespace {

Rule* find_rule(RuleStore& store, uint64_t id) {
    // Id 0 never matches a rule, even if one is stored with it.
    if (id == 0) return nullptr;
    for (Rule& rule : store.rules)
        if (rule.id == id) return &rule;
    return nullptr;
}

}  // namespace

uint64_t add_rule(RuleStore& store, Rule rule) {
    uint64_t largest = store.last_id;
    // Taking the largest id present as well as last_id avoids reusing an id that was written into
    // the file by hand.
    for (const Rule& r : store.rules) largest = std::max(largest, r.id);
    const std::optional<uint64_t> id = next_rule_id(largest);
    // full is recomputed on every add, so it clears again once an id is available.
    store.full = !id;
    if (!id) return 0;
    rule.id = *id;
    store.last_id = *id;
    normalize_rule(rule);
    store.rules.push_back(std::move(rule));
    store.fresh_ids.insert(*id);
    // Saving gives it another id when another copy added a rule under this one.
    for (const auto& [from, to] : save_rules(store))
        if (from == *id) return to;
    return *id;
}

bool is_fresh_rule(const RuleStore& store, uint64_t id) { return store.fresh_ids.count(id) != 0; }

void remove_rule(RuleStore& store, uint64_t id) {
    std::erase_if(store.rules, [id](const Rule& rule) { return rule.id == id; });
    save_rules(store);
}

bool set_rule_on(RuleStore& store, uint64_t id, bool on) {
    Rule* rule = find_rule(store, id);
    if (!rule) return false;
    rule->on = on;
    store.fresh_ids.insert(id);
    save_rules(store);
    return true;
}

bool answer_end_question(RuleStore& store, uint64_t id, bool keep) {
    Rule* rule = find_rule(store, id);
    if (!rule) return false;
    if (keep) rule->end_confirmed = true;
    else rule->act = RuleAct::Tell;
    normalize_rule(*rule);
    store.fresh_ids.insert(id);
    save_rules(store);
    return true;
}

bool change_rule_field(RuleStore& store, uint64_t id, int32_t field, int32_t index, const RuleProgramChoices& choices) {
    Rule* rule = find_rule(store, id);
    if (!rule) return false;
    const Rule before = *rule;
    // A negative index becomes 0, so index -3 picks the first choice.
    const size_t at = static_cast<size_t>(std::max(index, 0));
    switch (field) {
        case 0:
            if (at < choices.size()) {
                const RuleWho& chosen = choices[at];
                // Consent to end is only taken back when the kind or key of the program actually
                // changes.
                if (chosen.kind != rule->who.kind || chosen.key != rule->who.key) rule->end_confirmed = false;
                rule->who = chosen;
            }
            break;
        // The amount is clamped rather than ignored. An index of 5 sets the amount to 2.
        case 1: rule->amount = std::min<size_t>(at, 2); break;
        case 2:
            if (at < rule_resource_count) rule->resource = static_cast<RuleResource>(at);
            break;
        case 3:
            if (at < rule_minute_choices.size()) rule->minutes = rule_minute_choices[at];
            break;
        case 4:
            // A rule that is not on an app only accepts act 0. Higher indexes change nothing.
            if (at < (rule->who.kind == RuleWho::App ? rule_act_count : 1)) rule->act = static_cast<RuleAct>(at);
            break;
        default: break;
    }
    normalize_rule(*rule);
    // Comparing against the copy taken before the edit means a pick that matches the current value
    // is neither marked fresh nor saved.
    if (*rule == before) return false;
    store.fresh_ids.insert(id);
    save_rules(store);
    return true;
}
