#include "actions/rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "actions/log.h"
#include "base/text.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

constexpr std::array<std::string_view, 3> who_words = {"any", "pc", "app"};
constexpr std::array<std::string_view, 5> resource_words = {"processor", "memory", "disk", "gpu", "network"};
constexpr std::array<std::string_view, 5> act_words = {"tell", "lower-priority", "limit-cores", "pause", "end"};
constexpr std::array<uint32_t, 4> minute_choices = {1, 5, 15, 60};
// A rule's line is under 1 KB: this is tens of thousands of rules, far more than anyone makes.
constexpr uint64_t largest_rules_file = 16 << 20;

template <size_t N>
std::optional<uint8_t> word_index(const std::array<std::string_view, N>& words, std::string_view word) {
    for (size_t i = 0; i < N; ++i)
        if (words[i] == word) return static_cast<uint8_t>(i);
    return std::nullopt;
}

bool valid_minutes(uint32_t minutes) {
    return std::find(minute_choices.begin(), minute_choices.end(), minutes) != minute_choices.end();
}

// A rule on any program or the PC, or on a network figure, can only tell.
void tell_unless_app(Rule& rule) {
    if (rule.resource == RuleResource::Network) rule.who = RuleWho{RuleWho::Pc, {}, {}};
    if (rule.who.kind != RuleWho::App) rule.act = RuleAct::Tell;
}

std::optional<Rule> parse_rule_line(std::string_view line) {
    Rule rule;
    std::optional<std::string> who_word;
    std::string key, name;

    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        const std::string_view field = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view name_part = field.substr(0, eq);
        std::string value = unescape_log_value(field.substr(eq + 1));

        if (name_part == "id" || name_part == "amount") {
            const std::optional<uint64_t> number = parse_whole_number<uint64_t>(value);
            if (!number) return std::nullopt;
            (name_part == "id" ? rule.id : rule.amount) = *number;
        } else if (name_part == "who") {
            who_word = std::move(value);
        } else if (name_part == "resource") {
            const std::optional<uint8_t> index = word_index(resource_words, value);
            if (!index) return std::nullopt;
            rule.resource = static_cast<RuleResource>(*index);
        } else if (name_part == "minutes") {
            const std::optional<uint32_t> number = parse_whole_number<uint32_t>(value);
            if (!number) return std::nullopt;
            rule.minutes = *number;
        } else if (name_part == "act") {
            const std::optional<uint8_t> index = word_index(act_words, value);
            if (!index) return std::nullopt;
            rule.act = static_cast<RuleAct>(*index);
        } else if (name_part == "on") {
            rule.on = value == "1";
        } else if (name_part == "end-confirmed") {
            rule.end_confirmed = value == "1";
        } else if (name_part == "key") {
            key = std::move(value);
        } else if (name_part == "name") {
            name = std::move(value);
        } else if (name_part == "fired") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos) return std::nullopt;
            const std::optional<uint64_t> time = parse_whole_number<uint64_t>(std::string_view(value).substr(0, colon));
            if (!time) return std::nullopt;
            rule.fired.push_back({*time, value.substr(colon + 1)});
        }
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }

    const std::optional<uint8_t> who = who_word ? word_index(who_words, *who_word) : std::nullopt;
    if (!who) return std::nullopt;
    rule.who.kind = static_cast<RuleWho::Kind>(*who);
    if (rule.who.kind == RuleWho::App) {
        if (key.empty()) return std::nullopt;
        rule.who.key = std::move(key);
        rule.who.name = std::move(name);
    }
    if (rule.id == 0 || rule.id > largest_line_id || rule.amount > 2 || !valid_minutes(rule.minutes))
        return std::nullopt;
    tell_unless_app(rule);
    return rule;
}

Rule* find_rule(RuleStore& store, uint64_t id) {
    if (id == 0) return nullptr;
    for (Rule& rule : store.rules)
        if (rule.id == id) return &rule;
    return nullptr;
}

// The text's rules sorted by id, the first line of each id kept.
std::vector<Rule> rules_by_id(std::string_view text) {
    std::vector<Rule> rules = parse_rules_text(valid_utf8(text));
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.id < b.id; });
    const auto last =
        std::unique(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.id == b.id; });
    rules.erase(last, rules.end());
    return rules;
}

}  // namespace

std::vector<Rule> parse_rules_text(std::string_view text) {
    std::vector<Rule> rules;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        start = lf == std::string_view::npos ? text.size() : lf + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<Rule> rule = parse_rule_line(line)) rules.push_back(std::move(*rule));
    }
    return rules;
}

RuleStore load_rules(const std::string& path) {
    RuleStore store;
    store.path = path;
    const Result<std::optional<std::string>> bytes = read_file_if_present(path, largest_rules_file);
    store.unread = !bytes;
    if (!bytes || !*bytes) return store;
    store.rules = rules_by_id(**bytes);
    store.on_disk = store.rules;
    return store;
}

std::string write_rule_line(const Rule& rule) {
    std::string line;
    const auto field = [&](std::string_view key, std::string_view value) { append_log_field(line, key, value); };
    field("id", fmt::format("{}", rule.id));
    field("who", who_words[std::min<size_t>(rule.who.kind, who_words.size() - 1)]);
    field("amount", fmt::format("{}", rule.amount));
    field("resource", resource_words[std::min<size_t>(static_cast<size_t>(rule.resource), resource_words.size() - 1)]);
    field("minutes", fmt::format("{}", rule.minutes));
    field("act", act_words[std::min<size_t>(static_cast<size_t>(rule.act), act_words.size() - 1)]);
    field("on", rule.on ? "1" : "0");
    if (rule.who.kind == RuleWho::App) {
        field("key", rule.who.key);
        field("name", rule.who.name);
    }
    if (rule.end_confirmed) field("end-confirmed", "1");
    for (const RuleFiring& firing : rule.fired) field("fired", fmt::format("{}:{}", firing.time, firing.name));
    return line;
}

std::string rules_text(const std::vector<Rule>& rules) {
    std::string text(rules_header);
    text += '\n';
    for (const Rule& rule : rules) {
        text += write_rule_line(rule);
        text += '\n';
    }
    return text;
}

std::vector<Rule> merge_rules(const std::vector<Rule>& on_disk, const std::vector<Rule>& mine,
                              const std::vector<Rule>& file, std::vector<std::pair<uint64_t, uint64_t>>& renumbered) {
    std::map<uint64_t, const Rule*> before, kept;
    for (const Rule& rule : on_disk) before.emplace(rule.id, &rule);
    for (const Rule& rule : mine) kept.emplace(rule.id, &rule);
    std::map<uint64_t, Rule> merged;
    for (const Rule& rule : file) merged.emplace(rule.id, rule);
    for (const auto& [id, rule] : before)
        if (!kept.count(id)) merged.erase(id);  // removed here
    uint64_t largest = 0;
    for (const auto& [id, rule] : merged) largest = std::max(largest, id);
    for (const Rule& rule : mine) largest = std::max(largest, rule.id);
    for (const Rule& rule : mine) {
        const auto was = before.find(rule.id);
        if (was != before.end()) {
            if (!(*was->second == rule)) merged[rule.id] = rule;  // edited here
            continue;
        }
        const auto taken = merged.find(rule.id);
        if (taken == merged.end() || taken->second == rule) {
            merged[rule.id] = rule;
            continue;
        }
        // Added here and there under one id: this one moves to the next free id.
        const std::optional<uint64_t> id = next_line_id(largest);
        if (!id) continue;
        largest = *id;
        renumbered.emplace_back(rule.id, *id);
        Rule moved = rule;
        moved.id = *id;
        merged.emplace(*id, std::move(moved));
    }
    std::vector<Rule> rules;
    rules.reserve(merged.size());
    for (auto& [id, rule] : merged) rules.push_back(std::move(rule));
    return rules;
}

namespace {

// save_rules, giving the ids of this store's additions that the merge moved.
std::vector<std::pair<uint64_t, uint64_t>> save_merged_rules(RuleStore& store) {
    std::vector<std::pair<uint64_t, uint64_t>> renumbered;
    store.not_saved = true;
    if (store.unread || store.path.empty()) return renumbered;
    const std::string folder = parent_folder(store.path);
    if (!folder.empty() && !create_folders(folder)) return renumbered;
    // Another copy of the program on the same folder saves under the same lock.
    const Result<FileLock> lock =
        take_lock_file(sibling_with_extension(store.path, ".lock"), 20, std::chrono::milliseconds(50));
    if (!lock) return renumbered;
    const Result<std::optional<std::string>> bytes = read_file_if_present(store.path);
    if (!bytes) return renumbered;
    // A file deleted meanwhile (its header calls that safe) is written again whole.
    std::vector<Rule> merged = *bytes ? merge_rules(store.on_disk, store.rules, rules_by_id(**bytes), renumbered)
                                      : store.rules;
    if (!write_file_atomically(store.path, rules_text(merged))) {
        renumbered.clear();
        return renumbered;
    }
    for (const auto& [from, to] : renumbered)
        if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);
    store.rules = merged;
    store.on_disk = std::move(merged);
    store.not_saved = false;
    return renumbered;
}

}  // namespace

void save_rules(RuleStore& store) { (void)save_merged_rules(store); }

void normalize_rule(Rule& rule) {
    if (rule.resource == RuleResource::Network) {
        tell_unless_app(rule);
    } else if (rule.who.kind != RuleWho::App) {
        rule.act = RuleAct::Tell;
    }
    if (rule.act != RuleAct::End || rule.who.kind != RuleWho::App) rule.end_confirmed = false;
    if (rule.who.kind != RuleWho::App) {
        rule.who.key.clear();
        rule.who.name.clear();
    }
    rule.amount = std::min<uint64_t>(rule.amount, 2);
    if (!valid_minutes(rule.minutes)) rule.minutes = 5;
}

uint64_t add_rule(RuleStore& store, Rule rule) {
    uint64_t largest = 0;
    for (const Rule& r : store.rules) largest = std::max(largest, r.id);
    const std::optional<uint64_t> id = next_line_id(largest);
    store.full = !id;
    if (!id) return 0;
    rule.id = *id;
    normalize_rule(rule);
    store.rules.push_back(std::move(rule));
    store.fresh_ids.insert(*id);
    // Saving gives it another id when another copy added a rule under this one.
    for (const auto& [from, to] : save_merged_rules(store))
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
    const size_t at = static_cast<size_t>(std::max(index, 0));
    switch (field) {
        case 0:
            if (at < choices.size()) {
                const RuleWho& chosen = choices[at];
                if (chosen.kind != rule->who.kind || chosen.key != rule->who.key) rule->end_confirmed = false;
                rule->who = chosen;
            }
            break;
        case 1: rule->amount = std::min<size_t>(at, 2); break;
        case 2:
            if (at < resource_words.size()) rule->resource = static_cast<RuleResource>(at);
            break;
        case 3:
            if (at < minute_choices.size()) rule->minutes = minute_choices[at];
            break;
        case 4:
            if (at < (rule->who.kind == RuleWho::App ? act_words.size() : 1)) rule->act = static_cast<RuleAct>(at);
            break;
        default: break;
    }
    normalize_rule(*rule);
    if (*rule == before) return false;
    store.fresh_ids.insert(id);
    save_rules(store);
    return true;
}
