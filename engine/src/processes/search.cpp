#include "processes/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

constexpr uint64_t mib = 1'048'576;
constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Moves pos back to the start of the character it falls in (at most to 0, never past n).
size_t char_start(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    while (pos > 0 && pos < text.size() && is_continuation(text[pos])) --pos;
    return pos;
}

size_t char_end_forward(std::string_view text, size_t pos) {
    pos = std::min(pos, text.size());
    while (pos < text.size() && is_continuation(text[pos])) ++pos;
    return pos;
}

// Rounds to the nearest whole number, halves away from zero; negative and NaN give 0,
// anything past the u64 range its maximum.
uint64_t round_to_u64(double x) {
    if (!(x > 0)) return 0;
    const double r = std::round(x);
    if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
}

uint64_t truncate_to_u64(double x) {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(x);
}

// A decimal number: an optional sign, digits with an optional fraction (".5" and "5." count),
// an optional exponent. No hexadecimal, infinity or NaN: the form is checked before parsing.
// A number too large for a double gives none; one too small to represent gives 0.
std::optional<double> parse_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t i = 0;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    const std::string_view integer = text.substr(0, i);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        const size_t start = ++i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i;
        fraction = text.substr(start, i - start);
    }
    if (integer.empty() && fraction.empty()) return std::nullopt;
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        if (i == text.size()) return std::nullopt;
        for (; i < text.size() && is_ascii_digit(text[i]); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: the decimal magnitude of the first significant digit tells
        // overflow (infinite) from underflow (zero).
        const std::string digits = std::string(integer) + std::string(fraction);
        const size_t first = digits.find_first_not_of('0');
        const int64_t magnitude = static_cast<int64_t>(integer.size()) - static_cast<int64_t>(first) + exponent;
        if (magnitude > 0) return std::nullopt;
        value = 0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

struct ResourceKey {
    std::string_view key;
    SearchResource resource;
};
constexpr std::array<ResourceKey, 7> resource_keys{{
    {"cpu", SearchResource::Cpu},
    {"gpu", SearchResource::Gpu},
    {"mem", SearchResource::Memory},
    {"memory", SearchResource::Memory},
    {"disk", SearchResource::Disk},
    {"threads", SearchResource::Threads},
    {"handles", SearchResource::Handles},
}};

struct Unit {
    std::string_view suffix;
    uint64_t multiplier;
};
// Two-letter forms first.
constexpr std::array<Unit, 6> size_units{{
    {"kb", 1'024},
    {"mb", mib},
    {"gb", 1'073'741'824},
    {"k", 1'024},
    {"m", mib},
    {"g", 1'073'741'824},
}};

std::optional<uint64_t> parse_threshold(SearchResource resource, std::string_view value) {
    value = trim_white_space(value);
    while (value.ends_with('%')) value.remove_suffix(1);
    while (value.ends_with("/s")) value.remove_suffix(2);
    uint64_t multiplier = 1;
    switch (resource) {
    case SearchResource::Cpu:
    case SearchResource::Gpu:
        multiplier = 100;
        break;
    case SearchResource::Memory:
    case SearchResource::Disk:
        multiplier = mib;
        for (const Unit& unit : size_units) {
            if (value.ends_with(unit.suffix)) {
                value.remove_suffix(unit.suffix.size());
                multiplier = unit.multiplier;
                break;
            }
        }
        break;
    case SearchResource::Threads:
    case SearchResource::Handles:
        break;
    }
    const std::optional<double> number = parse_decimal(value);
    if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
    return round_to_u64(*number * static_cast<double>(multiplier));
}

std::optional<SearchFilter> parse_comparison(std::string_view token) {
    const size_t at = token.find_first_of("=<>");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view key = token.substr(0, at);
    const auto found = std::find_if(resource_keys.begin(), resource_keys.end(),
                                    [&](const ResourceKey& k) { return k.key == key; });
    if (found == resource_keys.end()) return std::nullopt;

    std::string_view rest = token.substr(at);
    CompareOp op = CompareOp::Equal;
    if (rest.starts_with(">=")) {
        op = CompareOp::AtLeast;
        rest.remove_prefix(2);
    } else if (rest.starts_with("<=")) {
        op = CompareOp::AtMost;
        rest.remove_prefix(2);
    } else if (rest.starts_with('>')) {
        op = CompareOp::Greater;
        rest.remove_prefix(1);
    } else if (rest.starts_with('<')) {
        op = CompareOp::Less;
        rest.remove_prefix(1);
    } else {
        while (rest.starts_with('=')) rest.remove_prefix(1);
    }
    const std::optional<uint64_t> threshold = parse_threshold(found->resource, rest);
    if (!threshold) return std::nullopt;
    return ResourceFilter{found->resource, op, *threshold};
}

std::optional<SearchFilter> parse_filter(std::string_view token) {
    for (const std::string_view prefix : {"name:", "path:"}) {
        if (token.starts_with(prefix)) {
            const std::string text(token.substr(prefix.size()));
            if (text.empty()) return std::nullopt;
            if (prefix == "name:") return NameFilter{text};
            return PathFilter{text};
        }
    }
    if (token.starts_with("pid:") || token.starts_with("pid=")) {
        const std::optional<uint32_t> pid = parse_whole_number<uint32_t>(token.substr(4));
        if (!pid) return std::nullopt;
        return PidFilter{*pid};
    }
    if (token.starts_with("parent:") || token.starts_with("parent=")) {
        const std::optional<uint32_t> pid = parse_whole_number<uint32_t>(token.substr(7));
        if (!pid) return std::nullopt;
        return ParentFilter{*pid};
    }
    return parse_comparison(token);
}

bool compare(uint64_t value, CompareOp op, uint64_t threshold) {
    switch (op) {
    case CompareOp::Greater:
        return value > threshold;
    case CompareOp::AtLeast:
        return value >= threshold;
    case CompareOp::Less:
        return value < threshold;
    case CompareOp::AtMost:
        return value <= threshold;
    case CompareOp::Equal:
        return value == threshold;
    }
    return false;
}

uint64_t resource_value(SearchResource resource, const MatchContext& context) {
    switch (resource) {
    case SearchResource::Cpu:
        return round_to_u64(static_cast<double>(context.cpu_share) * 10'000);
    case SearchResource::Gpu:
        return context.gpu_known ? round_to_u64(static_cast<double>(context.gpu_share) * 10'000) : 0;
    case SearchResource::Memory:
        return context.memory;
    case SearchResource::Disk:
        return truncate_to_u64(context.disk);
    case SearchResource::Threads:
        return context.threads;
    case SearchResource::Handles:
        return context.handles;
    }
    return 0;
}

size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The character of text whose lower-case form holds byte lower_pos of unicode_lower(text): where
// it starts in text, and where its lower-case form ends. This places a match in the lower-cased
// text exactly in the text as given ("İ" lower-cases to three bytes from two, "K" (the Kelvin
// sign) to one from three).
struct SourceChar {
    size_t start;
    size_t lower_end;
};
SourceChar source_char(std::string_view text, size_t lower_pos) {
    size_t pos = 0;
    size_t lower_end = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        for (const char32_t c : unicode_lower_char(next_code_point(text, pos))) lower_end += utf8_length(c);
        if (lower_end > lower_pos) return {start, lower_end};
    }
    return {text.size(), lower_end};
}

// Whether the character before pos is a letter or a digit.
bool follows_letter_or_digit(std::string_view text, size_t pos) {
    if (pos == 0) return false;
    size_t start = pos - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    const char32_t cp = next_code_point(text, start);
    return is_alphabetic(cp) || is_numeric(cp);
}

// The first match of the word that begins a word of the text.
std::optional<size_t> find_word_start(std::string_view text, std::string_view word) {
    if (text.empty()) return std::nullopt;
    if (is_ascii(text)) {
        if (!is_ascii(word)) return std::nullopt;
        for (size_t from = 0;;) {
            const size_t at = ascii_ifind(text, word, from);
            if (at == std::string_view::npos) return std::nullopt;
            if (!follows_letter_or_digit(text, at)) return at;
            from = at + 1;
        }
    }
    const std::string lower = unicode_lower(text);
    for (size_t from = 0;;) {
        const size_t found = lower.find(word, from);
        if (found == std::string::npos) return std::nullopt;
        const SourceChar source = source_char(text, found);
        if (!follows_letter_or_digit(text, source.start)) return source.start;
        // Go on from the next character of the text as given.
        from = source.lower_end;
    }
}

// Up to 24 bytes before the match and 44 after it, "…" where the text was cut.
std::string excerpt(std::string_view text, size_t position) {
    const size_t n = text.size();
    const size_t centre = char_start(text, position);
    const size_t start = centre <= 24 ? 0 : char_start(text, centre - 24);
    const size_t end = char_end_forward(text, std::min(centre + 44, n));
    std::string out;
    if (start != 0) out += ellipsis;
    out += trim_white_space(text.substr(start, end - start));
    if (end < n) out += ellipsis;
    return out;
}

std::string maker_text(std::string_view company) {
    std::string_view name = trim_white_space(company);
    while (name.ends_with('.')) name.remove_suffix(1);
    return std::string(trim_white_space_end(name));
}

struct HiddenHit {
    HiddenField field;
    std::string_view text;
    size_t position;
};

std::optional<HiddenHit> find_hidden(const ProcessInfo& process, std::string_view word) {
    const auto try_field = [&](HiddenField field, std::string_view text) -> std::optional<HiddenHit> {
        if (const std::optional<size_t> at = field_contains(field, text, word)) return HiddenHit{field, text, *at};
        return std::nullopt;
    };
    for (const std::string& title : process.window_titles)
        if (auto hit = try_field(HiddenField::Window, title)) return hit;
    for (const std::string& service : process.services)
        if (auto hit = try_field(HiddenField::Service, service)) return hit;
    if (!process.facts) return std::nullopt;
    const ProcessFacts& facts = *process.facts;
    if (auto hit = try_field(HiddenField::FileName, facts.name)) return hit;
    const std::pair<HiddenField, const std::optional<std::string>*> optional_fields[] = {
        {HiddenField::Description, &facts.description},
        {HiddenField::Maker, &facts.company},
        {HiddenField::Path, &facts.image_path},
        {HiddenField::CommandLine, &facts.command_line},
    };
    for (const auto& [field, text] : optional_fields)
        if (*text)
            if (auto hit = try_field(field, **text)) return hit;
    return std::nullopt;
}

MatchContext process_context(const ProcessInfo& process) {
    MatchContext context;
    context.names.push_back(process.name);
    if (process.facts) context.names.push_back(process.facts->name);
    context.pids.push_back(process.pid);
    context.parents.push_back(process.parent_pid);
    context.gpu_known = process.gpu_known;
    context.gpu_share = process.gpu_share;
    context.memory = process.private_bytes;
    context.disk = process.io_bytes_per_sec;
    context.threads = process.threads;
    context.handles = process.handles;
    if (process.facts) context.path = process.facts->image_path;
    context.cpu_share = process.cpu_share;
    return context;
}

}  // namespace

SearchQuery parse_search(std::string_view text) {
    SearchQuery query;
    for (const std::string_view piece : split_white_space(text)) {
        std::string token = unicode_lower(piece);
        if (std::optional<SearchFilter> filter = parse_filter(token))
            query.filters.push_back(std::move(*filter));
        else
            query.words.push_back(std::move(token));
    }
    return query;
}

SearchQuery search_words(std::string_view text) {
    SearchQuery query;
    for (const std::string_view piece : split_white_space(text)) query.words.push_back(unicode_lower(piece));
    return query;
}

bool filter_matches(const SearchFilter& filter, const MatchContext& context) {
    const auto has = [](const std::vector<uint32_t>& list, uint32_t pid) {
        return std::find(list.begin(), list.end(), pid) != list.end();
    };
    if (const auto* f = std::get_if<ResourceFilter>(&filter))
        return compare(resource_value(f->resource, context), f->op, f->threshold);
    if (const auto* f = std::get_if<NameFilter>(&filter))
        return std::any_of(context.names.begin(), context.names.end(),
                           [&](const std::string& name) { return contains_folded(name, f->text).has_value(); });
    if (const auto* f = std::get_if<PathFilter>(&filter))
        return context.path && contains_folded(*context.path, f->text).has_value();
    if (const auto* f = std::get_if<PidFilter>(&filter)) return has(context.pids, f->pid);
    if (const auto* f = std::get_if<ParentFilter>(&filter)) return has(context.parents, f->pid);
    return false;
}

MatchResult match_process(const SearchQuery& query, std::string_view line_name, const ProcessInfo& process) {
    if (!query.filters.empty()) {
        const MatchContext context = process_context(process);
        for (const SearchFilter& filter : query.filters)
            if (!filter_matches(filter, context)) return {};
    }
    MatchResult result{true, std::nullopt};
    for (const std::string& word : query.words) {
        if (contains_folded(process.name, word) || contains_folded(process.detail, word) ||
            contains_folded(line_name, word))
            continue;
        const std::optional<HiddenHit> hit = find_hidden(process, word);
        if (!hit) return {};
        if (!result.reason) result.reason = match_reason(hit->field, hit->text, hit->position);
    }
    return result;
}

std::optional<size_t> contains_folded(std::string_view text, std::string_view word) {
    if (word.empty()) return 0;
    if (is_ascii(text)) {
        if (text.size() < word.size() || !is_ascii(word)) return std::nullopt;
        const size_t at = ascii_ifind(text, word);
        if (at == std::string_view::npos) return std::nullopt;
        return at;
    }
    const size_t found = unicode_lower(text).find(word);
    if (found == std::string::npos) return std::nullopt;
    return source_char(text, found).start;
}

std::optional<size_t> field_contains(HiddenField field, std::string_view text, std::string_view word) {
    if (field == HiddenField::Path || field == HiddenField::CommandLine) return find_word_start(text, word);
    return contains_folded(text, word);
}

std::string match_reason(HiddenField field, std::string_view text, size_t position) {
    switch (field) {
    case HiddenField::Window:
        return "Window: " + std::string(text);
    case HiddenField::Service:
        return "Service: " + std::string(text);
    case HiddenField::FileName:
        return "File name: " + std::string(text);
    case HiddenField::Description:
        return "Description: " + std::string(text);
    case HiddenField::Maker:
        return "Made by " + maker_text(text) + ".";
    case HiddenField::Path:
        return "Path: " + excerpt(text, position);
    case HiddenField::CommandLine:
        return "Started with: " + excerpt(text, position);
    }
    return {};
}

bool text_matches_query(std::string_view filter_text, const std::vector<std::string>& texts) {
    const std::vector<std::string_view> pieces = split_white_space(filter_text);
    if (pieces.empty()) return true;
    std::vector<std::string> lowered;
    lowered.reserve(texts.size());
    for (const std::string& text : texts) lowered.push_back(unicode_lower(text));
    return std::all_of(pieces.begin(), pieces.end(), [&](std::string_view piece) {
        const std::string word = unicode_lower(piece);
        return std::any_of(lowered.begin(), lowered.end(),
                           [&](const std::string& text) { return text.find(word) != std::string::npos; });
    });
}
