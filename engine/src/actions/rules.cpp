#include "actions/rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "actions/log.h"
#include "base/text.h"

namespace {

constexpr std::array<std::string_view, 3> who_words = {"any", "pc", "app"};
constexpr std::array<std::string_view, 5> resource_words = {"processor", "memory", "disk", "gpu", "network"};
constexpr std::array<std::string_view, 5> act_words = {"tell", "lower-priority", "limit-cores", "pause", "end"};
static_assert(resource_words.size() == rule_resource_count && act_words.size() == rule_act_count);

template <size_t N>
std::optional<uint8_t> word_index(const std::array<std::string_view, N>& words, std::string_view word) {
    for (size_t i = 0; i < N; ++i)
        if (words[i] == word) return static_cast<uint8_t>(i);
    return std::nullopt;
}

bool valid_minutes(uint32_t minutes) {
    return std::find(rule_minute_choices.begin(), rule_minute_choices.end(), minutes) != rule_minute_choices.end();
}

// A rule on any program or the PC, or on a network figure, can only tell.
void tell_unless_app(Rule& rule) {
    if (rule.resource == RuleResource::Network) rule.who = RuleWho{RuleWho::Pc, {}, {}};
    if (rule.who.kind != RuleWho::App) rule.act = RuleAct::Tell;
}

std::optional<Rule> parse_rule_line(std::string_view line, std::string_view crs = {}) {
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
    rule.as_read = std::make_shared<const RuleAsRead>(RuleAsRead{std::move(fields), rule, std::string(crs)});
    return rule;
}

// The lines of text, each without its line end, and each with its CRs before the LF (kept when
// the line is written again).
template <class F>
void for_each_line(std::string_view text, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        start = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view whole = line;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line, whole.substr(line.size()));
    }
}

// The id of a last-id line (its one field); none for any other line, and for an id past
// largest_line_id, which leaves the line unreadable.
std::optional<uint64_t> last_id_of_line(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return std::nullopt;
    return line_id_field(line, last_rule_id_key);
}

// The id after largest, or none past largest_rule_id.

}  // namespace

std::optional<uint64_t> next_rule_id(uint64_t largest) {
    if (largest >= largest_rule_id) return std::nullopt;
    return largest + 1;
}

RulesRead read_rules_text(std::string_view text) {
    RulesRead read;
    std::set<uint64_t> ids;
    // Lines end at LF, which no UTF-8 sequence holds: each line is read on its own, as the whole
    // text would be, and one that makes no rule keeps its bytes.
    uint64_t largest = 0;
    for_each_line(text, [&](std::string_view line, std::string_view crs) {
        if (line.empty() || line == rules_header) return;
        const std::string as_read = std::string(line) + std::string(crs);
        if (line.front() == '#') {
            read.comments.push_back({largest, as_read});
            return;
        }
        if (const std::optional<uint64_t> id = last_id_of_line(line)) {
            read.last_id = std::max(read.last_id, *id);
            return;
        }
        std::optional<Rule> rule = parse_rule_line(line, crs);
        if (rule && ids.insert(rule->id).second) {
            largest = std::max(largest, rule->id);
            read.last_id = std::max(read.last_id, rule->id);
            read.rules.push_back(std::move(*rule));
        } else {
            read.last_id = std::max(read.last_id, line_id_field(line, "id", largest_rule_id).value_or(0));
            read.unreadable.push_back(as_read);
        }
    });
    std::sort(read.rules.begin(), read.rules.end(), [](const Rule& a, const Rule& b) { return a.id < b.id; });
    return read;
}

std::vector<Rule> parse_rules_text(std::string_view text) {
    std::vector<Rule> rules;
    for_each_line(text, [&](std::string_view line, std::string_view) {
        if (line.empty() || line.front() == '#') return;
        if (std::optional<Rule> rule = parse_rule_line(line)) rules.push_back(std::move(*rule));
    });
    return rules;
}

uint64_t last_rule_id(std::string_view text) { return read_rules_text(text).last_id; }

namespace {

// The rule's own fields, in file order.
std::string own_rule_line(const Rule& rule) {
    std::string line;
    const auto field = [&](std::string_view key, std::string_view value) { append_log_field(line, key, value); };
    field("id", fmt::format("{}", rule.id));
    field("who", who_words[std::min<size_t>(rule.who.kind, who_words.size() - 1)]);
    // Key and name beside who, where a line read back writes them with it.
    if (rule.who.kind == RuleWho::App) {
        field("key", rule.who.key);
        field("name", rule.who.name);
    }
    field("amount", fmt::format("{}", rule.amount));
    field("resource", resource_words[std::min<size_t>(static_cast<size_t>(rule.resource), resource_words.size() - 1)]);
    field("minutes", fmt::format("{}", rule.minutes));
    field("act", act_words[std::min<size_t>(static_cast<size_t>(rule.act), act_words.size() - 1)]);
    field("on", rule.on ? "1" : "0");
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
        if (rule.as_read) text += rule.as_read->crs;
        text += '\n';
    }
    comments_before(std::nullopt);
    for (const std::string& line : kept_lines) {
        text += line;
        text += '\n';
    }
    return text;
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
