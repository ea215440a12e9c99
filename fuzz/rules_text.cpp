// rules.txt: whatever the bytes, every rule read is in the form reading gives (a valid id,
// amount and minutes; only a rule on an app acts), its written line reads back to the same rule,
// the last id read is one another id can follow and never below a rule's, a rule changed reads
// back changed, and the file written from what was read reads back the same rules, unreadable
// lines and comments.
#include "actions/log.h"
#include "actions/rules.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    const RulesRead read = read_rules_text(text);
    fuzz_check(read.last_id <= largest_line_id, "a last id that another can follow");
    for (size_t i = 1; i < read.rules.size(); ++i)
        fuzz_check(read.rules[i - 1].id < read.rules[i].id, "rules are sorted by id, one per id");
    for (const Rule& rule : parse_rules_text(text)) {
        fuzz_check(rule.id <= read.last_id, "the last id is never below a rule's");
        fuzz_check(rule.id != 0 && rule.id <= largest_rule_id && rule.amount <= 2,
                   "an id the window carries and an amount of 0 to 2");
        fuzz_check(rule.minutes == 1 || rule.minutes == 5 || rule.minutes == 15 || rule.minutes == 60,
                   "minutes 1, 5, 15 or 60");
        fuzz_check(rule.act == RuleAct::Tell || rule.who.kind == RuleWho::App, "only a rule on an app acts");
        fuzz_check(rule.who.kind != RuleWho::App || !rule.who.key.empty(), "an app rule has a key");
        const std::vector<Rule> again = parse_rules_text(write_rule_line(rule));
        fuzz_check(again.size() == 1 && again[0] == rule, "a rule written and read again is unchanged");
        // Changed here, it reads back changed, whatever its line as read held.
        Rule changed = rule;
        changed.on = !changed.on;
        changed.resource = changed.resource == RuleResource::Network ? RuleResource::Processor : RuleResource::Network;
        changed.fired.push_back({1, "x"});
        normalize_rule(changed);
        const std::vector<Rule> changed_again = parse_rules_text(write_rule_line(changed));
        fuzz_check(changed_again.size() == 1 && changed_again[0] == changed, "a rule changed reads back changed");
    }
    const RulesRead again = read_rules_text(rules_text(read.rules, read.last_id, read.unreadable, read.comments));
    fuzz_check(again.rules == read.rules, "the written file reads back the same rules");
    fuzz_check(again.unreadable == read.unreadable, "its unreadable lines come back byte for byte");
    fuzz_check(again.comments == read.comments, "and its comments, in their places");
    fuzz_check(again.last_id == read.last_id, "and the same last id");
    return 0;
}
