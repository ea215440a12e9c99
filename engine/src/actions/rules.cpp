#include "actions/rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "actions/log.h"
#include "base/text.h"
#include "sys/clock.h"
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
    std::vector<std::string> fields;
    const bool valid_line = is_valid_utf8(line);
    std::optional<std::string> who_word;
    std::string key, name;

    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        const std::string_view raw = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        // Fields end at TAB, which no UTF-8 sequence holds: each is made valid on its own, as the
        // whole line would be, and kept as read.
        const std::string valid = valid_line ? std::string() : valid_utf8(raw);
        const std::string_view field = valid_line ? raw : std::string_view(valid);
        const size_t eq = field.find('=');
        if (eq == std::string_view::npos || field.size() > largest_line_field) return std::nullopt;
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
        } else if (name_part.find_first_of("\r\n") != std::string_view::npos) {
            return std::nullopt;  // written back as it was read, so a key must not end the line
        }
        // A line end written back as read would split the line: such a field is escaped again.
        if (raw.find_first_of("\r\n") == std::string_view::npos)
            fields.emplace_back(raw);
        else
            fields.push_back(std::string(raw.substr(0, raw.find('=') + 1)) +
                             escape_log_value(unescape_log_value(raw.substr(raw.find('=') + 1))));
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
    if (rule.id == 0 || rule.id > largest_rule_id || rule.amount > 2 || !valid_minutes(rule.minutes))
        return std::nullopt;
    tell_unless_app(rule);
    rule.as_read = std::make_shared<const RuleAsRead>(RuleAsRead{std::move(fields), rule});
    return rule;
}

// The lines of text, each without its line end.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        start = lf == std::string_view::npos ? text.size() : lf + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        f(line);
    }
}

// The id of a last-id line (its one field); none for any other line, and for an id past
// largest_line_id, which leaves the line unreadable.
std::optional<uint64_t> last_id_of_line(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return std::nullopt;
    return line_id_field(line, last_rule_id_key);
}

// The id after largest, or none past largest_rule_id.
std::optional<uint64_t> next_rule_id(uint64_t largest) {
    if (largest >= largest_rule_id) return std::nullopt;
    return largest + 1;
}

Rule* find_rule(RuleStore& store, uint64_t id) {
    if (id == 0) return nullptr;
    for (Rule& rule : store.rules)
        if (rule.id == id) return &rule;
    return nullptr;
}

// A file's stamp older than this tells any later write by its time: file systems keep times in
// steps of up to 2 s (FAT).
constexpr uint64_t file_time_step = 2 * 10'000'000ULL;

std::optional<RulesFileSeen> seen_file(const Result<FileStamp>& stamp, std::string_view bytes) {
    if (!stamp) return std::nullopt;
    return RulesFileSeen{*stamp, std::hash<std::string_view>{}(bytes), false};
}

}  // namespace

RulesRead read_rules_text(std::string_view text) {
    RulesRead read;
    std::set<uint64_t> ids;
    // Lines end at LF, which no UTF-8 sequence holds: each line is read on its own, as the whole
    // text would be, and one that makes no rule keeps its bytes.
    uint64_t largest = 0;
    for_each_line(text, [&](std::string_view line) {
        if (line.empty() || line == rules_header) return;
        if (line.front() == '#') {
            read.comments.push_back({largest, std::string(line)});
            return;
        }
        if (const std::optional<uint64_t> id = last_id_of_line(line)) {
            read.last_id = std::max(read.last_id, *id);
            return;
        }
        std::optional<Rule> rule = parse_rule_line(line);
        if (rule && ids.insert(rule->id).second) {
            largest = std::max(largest, rule->id);
            read.last_id = std::max(read.last_id, rule->id);
            read.rules.push_back(std::move(*rule));
        } else {
            read.last_id = std::max(read.last_id, line_id_field(line, "id", largest_rule_id).value_or(0));
            read.unreadable.emplace_back(line);
        }
    });
    std::sort(read.rules.begin(), read.rules.end(), [](const Rule& a, const Rule& b) { return a.id < b.id; });
    return read;
}

std::vector<Rule> parse_rules_text(std::string_view text) {
    std::vector<Rule> rules;
    for_each_line(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        if (std::optional<Rule> rule = parse_rule_line(line)) rules.push_back(std::move(*rule));
    });
    return rules;
}

uint64_t last_rule_id(std::string_view text) { return read_rules_text(text).last_id; }

RuleStore load_rules(const std::string& path) {
    RuleStore store;
    store.path = path;
    const Result<FileStamp> stamp = file_stamp(path);
    const Result<std::optional<std::string>> bytes = read_file_if_present(path, largest_rules_file);
    store.unread = !bytes;
    if (!bytes) {
        store.read_error = data_file_failure(path, bytes.error());
        if (stamp) store.unread_stamp = *stamp;
    }
    if (!bytes || !*bytes) return store;
    store.seen = seen_file(stamp, **bytes);
    RulesRead read = read_rules_text(**bytes);
    store.unreadable_lines = std::move(read.unreadable);
    store.comment_lines = std::move(read.comments);
    store.rules = std::move(read.rules);
    store.on_disk = store.rules;
    store.last_id = read.last_id;
    return store;
}

namespace {

// The rule's own fields, in file order.
std::string own_rule_line(const Rule& rule) {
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

// The parts of a rule that a save writes as read while they are unchanged; the fields of each.
enum RulePart : uint8_t { PartWho, PartAmount, PartResource, PartMinutes, PartAct, PartOn, PartEndConfirmed, PartFired };
constexpr size_t rule_part_count = 8;

std::optional<RulePart> rule_part_of(std::string_view key) {
    if (key == "who" || key == "key" || key == "name") return PartWho;
    if (key == "amount") return PartAmount;
    if (key == "resource") return PartResource;
    if (key == "minutes") return PartMinutes;
    if (key == "act") return PartAct;
    if (key == "on") return PartOn;
    if (key == "end-confirmed") return PartEndConfirmed;
    if (key == "fired") return PartFired;
    return std::nullopt;
}

std::array<bool, rule_part_count> changed_rule_parts(const Rule& now, const Rule& read) {
    return {now.who != read.who,         now.amount != read.amount, now.resource != read.resource,
            now.minutes != read.minutes, now.act != read.act,       now.on != read.on,
            now.end_confirmed != read.end_confirmed, now.fired != read.fired};
}

std::string_view field_key(std::string_view field) { return field.substr(0, field.find('=')); }

void append_field_as_read(std::string& line, std::string_view field) {
    if (!line.empty()) line += '\t';
    line += field;
}

}  // namespace

std::string write_rule_line(const Rule& rule) {
    std::string own = own_rule_line(rule);
    if (!rule.as_read) return own;
    const std::vector<std::string>& fields_as_read = rule.as_read->fields;
    // In the order of the rule's own line: the fields as read of each part unchanged, this rule's
    // own of the parts changed; then the fields as read of the parts it does not write (an
    // end-confirmed that gives false) and of the keys it does not know.
    const std::array<bool, rule_part_count> changed = changed_rule_parts(rule, rule.as_read->rule);
    std::array<bool, rule_part_count> put{};
    std::string line = fmt::format("id={}", rule.id);
    const std::string_view own_view = own;
    for (size_t start = own_view.find('\t'); start != std::string_view::npos && start < own_view.size();) {
        const size_t tab = std::min(own_view.find('\t', start + 1), own_view.size());
        const std::string_view field = own_view.substr(start + 1, tab - start - 1);
        start = tab;
        const std::optional<RulePart> part = rule_part_of(field_key(field));
        if (!part || changed[*part]) {
            append_field_as_read(line, field);
        } else if (!put[*part]) {
            put[*part] = true;
            for (const std::string& as_read_field : fields_as_read)
                if (rule_part_of(field_key(as_read_field)) == part) append_field_as_read(line, as_read_field);
        }
    }
    for (const std::string& field : fields_as_read) {
        const std::optional<RulePart> part = rule_part_of(field_key(field));
        if (field_key(field) != "id" && (!part || (!changed[*part] && !put[*part]))) append_field_as_read(line, field);
    }
    // Only while it reads back as the rule: a part read that this version turned (an app rule on
    // the network read as one on the PC) must not come back once another part changed.
    const bool unchanged = std::find(changed.begin(), changed.end(), true) == changed.end();
    if (unchanged) return line;
    if (const std::optional<Rule> again = parse_rule_line(line); again && *again == rule) return line;
    for (const std::string& field : fields_as_read)
        if (field_key(field) != "id" && !rule_part_of(field_key(field))) append_field_as_read(own, field);
    return own;
}

std::string rules_text(const std::vector<Rule>& rules, uint64_t last_id, const std::vector<std::string>& kept_lines,
                       const std::vector<RulesComment>& comments) {
    std::string text(rules_header);
    text += '\n';
    for (const Rule& rule : rules) last_id = std::max(last_id, rule.id);
    if (last_id != 0) text += fmt::format("{}={}\n", last_rule_id_key, last_id);
    size_t put = 0;
    const auto comments_before = [&](std::optional<uint64_t> id) {
        for (; put < comments.size() && (!id || comments[put].after < *id); ++put) {
            text += comments[put].text;
            text += '\n';
        }
    };
    for (const Rule& rule : rules) {
        comments_before(rule.id);
        text += write_rule_line(rule);
        text += '\n';
    }
    comments_before(std::nullopt);
    for (const std::string& line : kept_lines) {
        text += line;
        text += '\n';
    }
    return text;
}

namespace {

// The firings in mine that before lacks, added to file's as a firing adds them.
void add_new_firings(std::vector<RuleFiring>& file, const std::vector<RuleFiring>& before,
                     const std::vector<RuleFiring>& mine) {
    for (const RuleFiring& firing : mine) {
        if (std::find(before.begin(), before.end(), firing) != before.end()) continue;
        if (std::find(file.begin(), file.end(), firing) != file.end()) continue;
        if (file.size() >= kept_rule_firings) file.erase(file.begin());
        file.push_back(firing);
    }
}

// The file's rule with the fields this store changed (before to mine) put over it.
Rule merge_rule_fields(Rule file, const Rule& before, const Rule& mine) {
    const auto take = [](auto& there, const auto& was, const auto& now) {
        if (!(was == now)) there = now;
    };
    take(file.who, before.who, mine.who);
    take(file.amount, before.amount, mine.amount);
    take(file.resource, before.resource, mine.resource);
    take(file.minutes, before.minutes, mine.minutes);
    take(file.act, before.act, mine.act);
    take(file.on, before.on, mine.on);
    take(file.end_confirmed, before.end_confirmed, mine.end_confirmed);
    add_new_firings(file.fired, before.fired, mine.fired);
    normalize_rule(file);
    return file;
}

bool only_firings_differ(Rule a, const Rule& b) {
    a.fired = b.fired;
    return a == b;
}

}  // namespace

std::vector<Rule> merge_rules(const std::vector<Rule>& on_disk, const std::vector<Rule>& mine,
                              const std::vector<Rule>& file, uint64_t file_last_id, uint64_t& last_id,
                              std::vector<std::pair<uint64_t, uint64_t>>& renumbered) {
    std::map<uint64_t, const Rule*> before, kept;
    for (const Rule& rule : on_disk) before.emplace(rule.id, &rule);
    for (const Rule& rule : mine) kept.emplace(rule.id, &rule);
    std::map<uint64_t, Rule> merged;
    for (const Rule& rule : file) merged.emplace(rule.id, rule);
    for (const auto& [id, rule] : before)
        if (!kept.count(id)) merged.erase(id);  // removed here
    for (const auto& [id, rule] : merged) file_last_id = std::max(file_last_id, id);
    last_id = std::max(last_id, file_last_id);
    for (const Rule& rule : mine) {
        const auto was = before.find(rule.id);
        if (was != before.end()) {
            if (*was->second == rule) continue;
            const auto there = merged.find(rule.id);
            if (there != merged.end()) there->second = merge_rule_fields(there->second, *was->second, rule);
            else if (!only_firings_differ(rule, *was->second)) merged.emplace(rule.id, rule);  // edited here, removed there
            continue;
        }
        const auto taken = merged.find(rule.id);
        if (taken != merged.end() ? taken->second == rule : rule.id > file_last_id) {
            last_id = std::max(last_id, rule.id);
            merged[rule.id] = rule;
            continue;
        }
        // Added here under an id the file gave meanwhile (to a rule kept or since removed):
        // this one moves to the next id.
        const std::optional<uint64_t> id = next_rule_id(std::max(last_id, rule.id));
        if (!id) continue;
        last_id = *id;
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

std::vector<RuleChange> reread_rules(RuleStore& store) {
    if (store.unread || store.path.empty()) return {};
    const Result<FileStamp> stamp = file_stamp(store.path);
    if (!stamp) return {};
    const bool same_stamp = store.seen && store.seen->stamp == *stamp;
    if (same_stamp && store.seen->settled) return {};
    const Result<std::optional<std::string>> bytes = read_file_if_present(store.path, largest_rules_file);
    if (!bytes || !*bytes) return {};
    if (same_stamp && store.seen->hash == std::hash<std::string_view>{}(**bytes)) {
        store.seen->settled = file_time_now() > stamp->modified + file_time_step;
        return {};
    }
    RulesRead read = read_rules_text(**bytes);
    std::vector<Rule> file = std::move(read.rules);
    uint64_t last_id = store.last_id;
    std::vector<std::pair<uint64_t, uint64_t>> renumbered;
    std::vector<Rule> merged = merge_rules(store.on_disk, store.rules, file, read.last_id, last_id, renumbered);
    for (const auto& [from, to] : renumbered)
        if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);

    std::vector<RuleChange> changes;
    std::map<uint64_t, const Rule*> now;
    for (const Rule& rule : merged) now.emplace(rule.id, &rule);
    for (const Rule& rule : store.rules) {
        const auto it = now.find(rule.id);
        if (it == now.end()) changes.push_back({rule.id, RuleChange::Removed});
        else if (rule.on && !it->second->on) changes.push_back({rule.id, RuleChange::SwitchedOff});
        else if (!only_firings_differ(rule, *it->second)) changes.push_back({rule.id, RuleChange::Changed});
    }
    store.rules = std::move(merged);
    store.on_disk = std::move(file);
    store.seen = seen_file(stamp, **bytes);
    store.unreadable_lines = std::move(read.unreadable);
    store.comment_lines = std::move(read.comments);
    store.last_id = last_id;
    return changes;
}

namespace {

// save_rules, giving the ids of this store's additions that the merge moved.
std::vector<std::pair<uint64_t, uint64_t>> save_merged_rules(RuleStore& store, int lock_attempts = 20) {
    std::vector<std::pair<uint64_t, uint64_t>> renumbered;
    store.not_saved = true;
    const auto failed = [&](const Error& error) {
        store.save_error = error.message;
        renumbered.clear();
        return renumbered;
    };
    if (store.path.empty()) return failed(Error{"Varnoke has no place to keep its rules."});
    if (store.unread) return failed(Error{store.read_error});
    const std::string folder = parent_folder(store.path);
    if (!folder.empty())
        if (const Result<void> made = create_folders(folder); !made) return failed(made.error());
    // Another copy of the program on the same folder saves under the same lock.
    const std::string lock_path = sibling_with_extension(store.path, ".lock");
    const Result<FileLock> lock = take_lock_file(lock_path, lock_attempts, std::chrono::milliseconds(50));
    if (!lock)
        return failed(
            Error{fmt::format("Could not save {}: {}.", store.path, lock_refusal_reason(lock_path, lock.error()))});
    const Result<std::optional<std::string>> bytes = read_file_if_present(store.path, largest_rules_file);
    if (!bytes) return failed(Error{data_file_failure(store.path, bytes.error())});
    // A file deleted meanwhile (its header calls that safe) is written again whole.
    uint64_t last_id = store.last_id;
    std::vector<Rule> merged = store.rules;
    std::vector<std::string> unreadable;
    std::vector<RulesComment> comments;
    if (*bytes) {
        RulesRead read = read_rules_text(**bytes);
        merged = merge_rules(store.on_disk, store.rules, read.rules, read.last_id, last_id, renumbered);
        unreadable = std::move(read.unreadable);
        comments = std::move(read.comments);
    }
    const std::string text = rules_text(merged, last_id, unreadable, comments);
    if (const Result<void> written = write_file_within(store.path, text, largest_rules_file); !written)
        return failed(Error{data_file_failure(store.path, written.error())});
    // Taken under the lock: no other copy's save can come between the write and this.
    store.seen = seen_file(file_stamp(store.path), text);
    for (const Rule& rule : merged) last_id = std::max(last_id, rule.id);
    store.last_id = last_id;
    for (const auto& [from, to] : renumbered)
        if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);
    store.rules = merged;
    store.on_disk = std::move(merged);
    store.unreadable_lines = std::move(unreadable);
    store.comment_lines = std::move(comments);
    store.not_saved = false;
    store.save_error.clear();
    return renumbered;
}

}  // namespace

void save_rules(RuleStore& store, int lock_attempts) { (void)save_merged_rules(store, lock_attempts); }

RulesRetry retry_rules_save(RuleStore& store, int lock_attempts) {
    RulesRetry retry;
    if (store.path.empty()) return retry;
    if (store.unread) {
        const Result<FileStamp> stamp = file_stamp(store.path);
        const std::optional<FileStamp> now = stamp ? std::optional<FileStamp>(*stamp) : std::nullopt;
        if (now == store.unread_stamp && !store.not_saved) return retry;
        store.unread_stamp = now;
        const Result<std::optional<std::string>> bytes = read_file_if_present(store.path, largest_rules_file);
        if (!bytes) {
            store.read_error = data_file_failure(store.path, bytes.error());
            return retry;
        }
        // Every rule of this store was made while the file could not be read: none is the file's.
        RulesRead read = *bytes ? read_rules_text(**bytes) : RulesRead{};
        uint64_t last_id = store.last_id;
        std::vector<std::pair<uint64_t, uint64_t>> renumbered;
        store.rules = merge_rules({}, store.rules, read.rules, read.last_id, last_id, renumbered);
        for (const auto& [from, to] : renumbered) {
            retry.moved.push_back(from);
            if (store.fresh_ids.erase(from)) store.fresh_ids.insert(to);
        }
        store.on_disk = std::move(read.rules);
        store.unreadable_lines = std::move(read.unreadable);
        store.comment_lines = std::move(read.comments);
        store.last_id = last_id;
        store.seen = *bytes ? seen_file(stamp, **bytes) : std::nullopt;
        store.unread = false;
        store.read_error.clear();
        store.unread_stamp.reset();
        retry.changed = true;
    }
    if (store.not_saved) {
        for (const auto& [from, to] : save_merged_rules(store, lock_attempts)) retry.moved.push_back(from);
        retry.changed = retry.changed || !store.not_saved;
    }
    return retry;
}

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
    uint64_t largest = store.last_id;
    for (const Rule& r : store.rules) largest = std::max(largest, r.id);
    const std::optional<uint64_t> id = next_rule_id(largest);
    store.full = !id;
    if (!id) return 0;
    rule.id = *id;
    store.last_id = *id;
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
