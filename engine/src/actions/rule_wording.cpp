/*
 * Turns rules and their state into the English the rules page and notices show. Each resource has
 * three amount steps, each a word and a threshold value; a rule's sentence is built from those
 * words and fixed phrases. Ready-made rules are offered only while no stored rule has the same
 * setting, and add_ready_rule maps a shown suggestion back to its ready-made rule.
 * rules_page_model puts together the rows for the newest rules, the suggestions, the program
 * choices taken from the latest snapshot, and one note about the state of the store.
 */
#include "actions/rule_wording.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "actions/log_wording.h"
#include "base/numbers.h"
#include "base/times.h"
#include "base/unicode.h"
#include "processes/row_order.h"

namespace {

// Bytes in a binary megabyte, so "10 MB/s" compares against 10,485,760 bytes a second.
constexpr double mb = 1'048'576;

// word is what the page and sentences show; value is the threshold that rule_step_value hands out
// for it.
struct Step {
    std::string_view word;
    double value;
};

// The three steps of each resource, in RuleResource order.
constexpr std::array<std::array<Step, 3>, 5> scale = {{
    {{{"a quarter", 0.25}, {"half", 0.5}, {"80%", 0.8}}},
    {{{"a quarter", 0.25}, {"half", 0.5}, {"80%", 0.8}}},
    {{{"10 MB/s", 10 * mb}, {"50 MB/s", 50 * mb}, {"200 MB/s", 200 * mb}}},
    {{{"a quarter", 0.25}, {"half", 0.5}, {"80%", 0.8}}},
    {{{"1 MB/s", 1 * mb}, {"10 MB/s", 10 * mb}, {"50 MB/s", 50 * mb}}},
}};

// Both indexes are clamped rather than checked: a resource past the last row reads the network
// row, and an amount above 2 reads the third step. For example, Disk with amount 1 gives "50 MB/s"
// with value 52,428,800, and Disk with amount 9 gives "200 MB/s".
const Step& step_of(RuleResource resource, uint64_t amount) {
    const size_t row = std::min<size_t>(static_cast<size_t>(resource), scale.size() - 1);
    return scale[row][std::min<uint64_t>(amount, 2)];
}

// Indexed by the RuleResource value; resource_phrase clamps the index to the last entry.
constexpr std::array<std::string_view, 5> resource_phrases = {"the processor", "the memory", "the disk", "the GPU",
                                                               "the network"};
// Indexed by the RuleAct value, so the order must match that enum; row.acts lists them in this
// order.
constexpr std::array<std::string_view, 5> act_phrases = {"tell me", "lower its priority", "limit its cores", "pause it",
                                                          "end it"};

// Ready-made rules only tell the user and start switched on.
Rule ready_made(RuleWho::Kind who, RuleResource resource, uint64_t amount, uint32_t minutes) {
    Rule rule;
    rule.who.kind = who;
    rule.resource = resource;
    rule.amount = amount;
    rule.minutes = minutes;
    rule.act = RuleAct::Tell;
    rule.on = true;
    return rule;
}

// Leaves out on/off, id and firings, so a rule that is switched off still hides the suggestion it
// matches.
bool same_setting(const Rule& a, const Rule& b) {
    return a.who == b.who && a.amount == b.amount && a.resource == b.resource && a.minutes == b.minutes &&
           a.act == b.act;
}

// The lead pid is checked first, then every member, so a line is dropped even when the program's
// own process is not its lead.
bool holds_own_process(const AppGroup& line, uint32_t own_pid) {
    if (line.lead_pid == own_pid) return true;
    return std::any_of(line.members.begin(), line.members.end(),
                       [own_pid](const ProcessInfo& member) { return member.pid == own_pid; });
}

}  // namespace

double rule_step_value(RuleResource resource, uint64_t amount) { return step_of(resource, amount).value; }

// App, and any kind outside these cases, shows the stored name.
std::string rule_who_text(const RuleWho& who) {
    switch (who.kind) {
        case RuleWho::Any: return "any program";
        case RuleWho::Pc: return "the PC";
        case RuleWho::App: break;
    }
    return who.name;
}

std::string resource_phrase(RuleResource resource) {
    return std::string(resource_phrases[std::min<size_t>(static_cast<size_t>(resource), resource_phrases.size() - 1)]);
}

std::string act_phrase(RuleAct act) {
    return std::string(act_phrases[std::min<size_t>(static_cast<size_t>(act), act_phrases.size() - 1)]);
}

// Only 1 and 60 get their own words; 0 reads "0 minutes" and 120 reads "120 minutes".
std::string minutes_phrase(uint32_t minutes) {
    if (minutes == 1) return "1 minute";
    if (minutes == 60) return "an hour";
    return fmt::format("{} minutes", minutes);
}

std::string amount_word(RuleResource resource, uint64_t amount) { return std::string(step_of(resource, amount).word); }

// For example, Any, Processor, amount 1, 5 minutes and Tell gives "When any program uses more than
// half of the processor for 5 minutes, tell me."
std::string rule_sentence(const Rule& rule) {
    return fmt::format("When {} uses more than {} of {} for {}, {}.", rule_who_text(rule.who),
                       amount_word(rule.resource, rule.amount), resource_phrase(rule.resource),
                       minutes_phrase(rule.minutes), act_phrase(rule.act));
}

std::vector<Rule> default_rule_suggestions() {
    return {
        ready_made(RuleWho::Any, RuleResource::Processor, 1, 5),
        ready_made(RuleWho::Pc, RuleResource::Memory, 2, 5),
        ready_made(RuleWho::Any, RuleResource::Memory, 0, 15),
        ready_made(RuleWho::Any, RuleResource::Disk, 1, 5),
        ready_made(RuleWho::Pc, RuleResource::Network, 1, 15),
    };
}

// Each row keeps its index in default_rule_suggestions, so after earlier suggestions are hidden,
// row 0 can still point at ready-made rule 3.
std::vector<RuleSuggestion> rule_suggestion_rows(const std::vector<Rule>& rules) {
    std::vector<RuleSuggestion> rows;
    const std::vector<Rule> ready = default_rule_suggestions();
    for (size_t i = 0; i < ready.size(); ++i) {
        const bool present =
            std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) { return same_setting(rule, ready[i]); });
        if (!present) rows.push_back({i, rule_sentence(ready[i])});
    }
    return rows;
}

// index counts shown rows, not ready-made rules. The rows are worked out again from store.rules,
// so they match the page only while the rules have not changed. A negative index reads row 0, and
// one past the end adds nothing and returns 0.
uint64_t add_ready_rule(RuleStore& store, int32_t index) {
    const std::vector<RuleSuggestion> rows = rule_suggestion_rows(store.rules);
    const size_t at = static_cast<size_t>(std::max(index, 0));
    if (at >= rows.size()) return 0;
    return add_rule(store, default_rule_suggestions()[rows[at].index]);
}

// The blank rule a new rule starts from: more than half of the processor for 5 minutes, tell me.
Rule starting_rule(RuleWho who) {
    Rule rule;
    rule.who = std::move(who);
    rule.amount = 1;
    rule.resource = RuleResource::Processor;
    rule.minutes = 5;
    rule.act = RuleAct::Tell;
    rule.on = true;
    return rule;
}

// "Any program" and "The PC" always come first. Windows' and services' lines and any line holding
// our own process are left out. After sorting, a name equal to the one just before it is skipped,
// so only neighbouring duplicates go and the first of them keeps its key.
RuleProgramChoices rule_program_choices(const Snapshot* latest, uint32_t own_pid) {
    std::vector<RuleAppEntry> entries;
    if (latest) {
        for (const AppGroup& line : latest->apps) {
            if (line.key == "::windows" || line.key == "::services" || holds_own_process(line, own_pid)) continue;
            entries.push_back({line.name, line.kind, line.key});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), order_rule_apps);

    RuleProgramChoices choices = {RuleWho{RuleWho::Any, {}, {}}, RuleWho{RuleWho::Pc, {}, {}}};
    const std::string* previous = nullptr;
    for (const RuleAppEntry& entry : entries) {
        if (previous && *previous == entry.name) continue;
        previous = &entry.name;
        choices.push_back(RuleWho{RuleWho::App, entry.key, entry.name});
    }
    return choices;
}

// An End rule says it is waiting until it is confirmed. Otherwise the newest firing is told, with
// its time clamped into int64 range before conversion, and the count is added only when there is
// more than one firing.
std::string rule_state_line(const Rule& rule, const LocalClock& clock) {
    if (rule.act == RuleAct::End && !rule.end_confirmed)
        return "Waiting for your answer below. Until then it does nothing.";
    if (!rule.fired.empty()) {
        const RuleFiring& newest = rule.fired.back();
        const auto seconds = static_cast<int64_t>(std::min<uint64_t>(newest.time, std::numeric_limits<int64_t>::max()));
        std::string phrase;
        if (clock.local_time)
            if (const std::optional<LocalTime> local = clock.local_time(unix_seconds_to_file_time(seconds)))
                phrase = relative_time_phrase(when_text(*local, clock.today));
        const std::string count =
            rule.fired.size() == 1 ? std::string() : fmt::format(" It has fired {} times lately.", rule.fired.size());
        const std::string_view off = rule.on ? "" : " Off now.";
        if (rule.who.kind == RuleWho::Pc) return fmt::format("Last fired {}.{}{}", phrase, count, off);
        return fmt::format("Last fired {}, on {}.{}{}", phrase, newest.name, count, off);
    }
    return rule.on ? "Not fired yet." : "Off.";
}

// The id is clamped to largest_rule_id to fit in int32. Only rules for a named program are offered
// all five acts; any-program and PC rules are offered only telling.
RuleRow rule_row(const Rule& rule, const LocalClock& clock) {
    RuleRow row;
    row.waiting = rule.act == RuleAct::End && !rule.end_confirmed;
    row.id = static_cast<int32_t>(std::min(rule.id, largest_rule_id));
    row.on = rule.on;
    row.act = act_phrase(rule.act);
    if (rule.who.kind == RuleWho::App) {
        for (const std::string_view phrase : act_phrases) row.acts.emplace_back(phrase);
    } else {
        row.acts.push_back(act_phrase(RuleAct::Tell));
    }
    row.amount = amount_word(rule.resource, rule.amount);
    // All three step words of the rule's resource, to choose from.
    for (uint64_t step = 0; step < 3; ++step) row.amounts.push_back(amount_word(rule.resource, step));
    row.fired = rule_state_line(rule, clock);
    row.minutes = minutes_phrase(rule.minutes);
    row.resource = resource_phrase(rule.resource);
    row.who = rule_who_text(rule.who);
    return row;
}

// stored is replaced only when the choices differ, so the list the caller keeps stays the same
// object while the programs stay the same.
RulesPageModel rules_page_model(const RuleStore& store, const Snapshot* latest, uint32_t own_pid,
                                RuleProgramChoices& stored, const LocalClock& clock) {
    RuleProgramChoices choices = rule_program_choices(latest, own_pid);
    if (choices != stored) stored = std::move(choices);

    RulesPageModel model;
    const size_t shown = std::min(store.rules.size(), most_rules_shown);
    // The newest, so that a rule just made is among them.
    model.rows.reserve(shown);
    // shown is never above the rule count, so the start index cannot wrap around; with 250 rules
    // and a limit of 200 it starts at 50.
    for (size_t i = store.rules.size() - shown; i < store.rules.size(); ++i)
        model.rows.push_back(rule_row(store.rules[i], clock));
    for (RuleSuggestion& suggestion : rule_suggestion_rows(store.rules))
        model.suggestions.push_back(std::move(suggestion.sentence));
    for (const RuleWho& who : stored) model.targets.push_back(rule_who_text(who));
    // Only the first matching state gets a note, in this order: unread, full, not saved,
    // unreadable lines.
    if (store.unread)
        model.note = store.read_error + " Your rules are not shown, and rules you make now last only until Varnoke closes.";
    else if (store.full)
        model.note = "No more rules can be added: Varnoke has given every number a rule can have, and it never "
                     "gives one twice.";
    else if (store.not_saved)
        model.note = "Your rules could not be saved on this PC, so recent changes last only until Varnoke closes. " +
                     store.save_error;
    else if (const size_t lines = store.unreadable_lines.size(); lines != 0)
        model.note = fmt::format("{} could not be read as {} (damaged, with the number of a line above it or a "
                                 "number over 2147483647, or with a part longer than Varnoke reads). Varnoke "
                                 "leaves {} in the file as {}.",
                                 lines == 1 ? "A line of " + store.path : fmt::format("{} lines of {}", lines, store.path),
                                 lines == 1 ? "a rule" : "rules", lines == 1 ? "it" : "them",
                                 lines == 1 ? "it is" : "they are");
    // The note about rules left off the page is added after whichever note came before it.
    if (shown < store.rules.size()) {
        if (!model.note.empty()) model.note += " ";
        model.note += fmt::format("The page shows the newest {} of your {} rules. The other {} stay in {} as they "
                                  "are, and still act.",
                                  shown, thousands_text(store.rules.size()), thousands_text(store.rules.size() - shown),
                                  store.path);
    }
    return model;
}

// "Show it" is added only when the notice names a program line, that is, when the key is neither
// empty nor the PC's "::pc".
Notice rule_notice(const RuleNotice& notice) {
    Notice shown;
    shown.title = notice.title;
    shown.body = notice.body;
    shown.tone = tone_waiting;
    if (!notice.key.empty() && notice.key != "::pc") shown.buttons.push_back({"Show it", code_show_it});
    shown.buttons.push_back({"Rules", code_rules});
    shown.buttons.push_back({"Action log", code_action_log});
    return shown;
}
