/*
 * Turns the built-in TOML card library into a CardLibrary. toml++ parses the text. A Reader then
 * reads each element of the "card" array into a Card, from either a table of named fields or an
 * array of fields in declared order. Each failure becomes one message with its line, the line's
 * text and a caret under the column. After reading, an index maps each exe name, lowered, to its
 * card's position and rejects a name claimed twice. load_card_library ends the process when the
 * library does not parse, and find_card looks a file name up in the index.
 */
#include "cards/cards.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/unicode.h"

extern const char varnoke_cards_toml[];
extern const size_t varnoke_cards_toml_size;

namespace {

// Field indices follow this order; read_field's switch and the positional array form rely on it.
constexpr const char* field_names[] = {"exe", "name", "what", "more", "end", "if_ended", "recovery"};

// The text of one line of the document (1-based), without its line end.
std::string_view line_of(std::string_view text, size_t line) {
    size_t start = 0;
    for (size_t n = 1; n < line; ++n) {
        const size_t next = text.find('\n', start);
        // A line past the end of the text gives an empty view.
        if (next == std::string_view::npos) return {};
        start = next + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view result = text.substr(start, end - start);
    // A trailing carriage return is dropped so CRLF text prints cleanly.
    if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
    return result;
}

// The reader's rendering of an error: its place, the failing line with a caret under the
// place, then the message.
Error located_error(std::string_view text, const toml::source_region& where, std::string_view message) {
    const size_t line = where.begin.line;
    const size_t column = where.begin.column;
    if (line == 0) return Error{fmt::format("TOML parse error: {}", message)};
    const std::string number = std::to_string(line);
    const std::string pad(number.size(), ' ');
    return Error{fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}^\n{}", line,
                             column, pad, number, line_of(text, line), pad,
                             std::string(column > 0 ? column - 1 : 0, ' '), message)};
}

std::string type_word(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return fmt::format("string \"{}\"", *node.value<std::string>());
        case toml::node_type::integer: return fmt::format("integer `{}`", *node.value<int64_t>());
        case toml::node_type::floating_point: return fmt::format("floating point `{}`", *node.value<double>());
        case toml::node_type::boolean: return fmt::format("boolean `{}`", *node.value<bool>());
        case toml::node_type::table: return "map";
        case toml::node_type::array: return "sequence";
        // Every other node type, date and time alike, is named "date-time".
        default: return "date-time";
    }
}

struct Reader {
    std::string_view text;

    Error wrong_type(const toml::node& node, std::string_view expected) const {
        return located_error(text, node.source(), fmt::format("invalid type: {}, expected {}", type_word(node), expected));
    }

    Result<std::string> read_text(const toml::node& node) const {
        if (const auto* s = node.as_string()) return s->get();
        return wrong_type(node, "a string");
    }

    // Every item must be a string; the first one that is not stops the read with its own located
    // error.
    Result<std::vector<std::string>> read_list(const toml::node& node) const {
        const auto* array = node.as_array();
        if (!array) return wrong_type(node, "a sequence");
        std::vector<std::string> names;
        for (const toml::node& item : *array) {
            Result<std::string> name = read_text(item);
            if (!name) return name.error();
            names.push_back(std::move(*name));
        }
        return names;
    }

    // Only these four words are accepted; any other string is reported at the node with the list
    // of allowed words.
    Result<EndVerdict> read_verdict(const toml::node& node) const {
        Result<std::string> word = read_text(node);
        if (!word) return word.error();
        if (*word == "unknown") return EndVerdict::Unknown;
        if (*word == "safe") return EndVerdict::Safe;
        if (*word == "care") return EndVerdict::Care;
        if (*word == "never") return EndVerdict::Never;
        return located_error(text, node.source(),
                             fmt::format("unknown variant `{}`, expected one of `unknown`, `safe`, `care`, `never`", *word));
    }

    // Reads one field into the card; gives the error when it fails.
    std::optional<Error> read_field(size_t field, const toml::node& node, Card& card) const {
        // Moves the read value into the card's field only on success, so a failing read leaves the
        // field untouched.
        auto assign = [](auto result, auto& target) -> std::optional<Error> {
            if (!result) return result.error();
            target = std::move(*result);
            return std::nullopt;
        };
        switch (field) {
            case 0: return assign(read_list(node), card.exe);
            case 1: return assign(read_text(node), card.name);
            case 2: return assign(read_text(node), card.what);
            case 3: return assign(read_text(node), card.more);
            case 4: return assign(read_verdict(node), card.end);
            case 5: return assign(read_text(node), card.if_ended);
            // The default case is index 6, recovery, the last name in field_names.
            default: return assign(read_text(node), card.recovery);
        }
    }

    Result<Card> read_card(const toml::node& node) const {
        Card card;
        bool seen[7] = {};
        if (const auto* array = node.as_array()) {
            // An array stands for the fields in their declared order.
            if (array->size() < 3) {
                return located_error(text, node.source(),
                                     fmt::format("invalid length {}, expected struct Card with 7 elements", array->size()));
            }
            for (size_t i = 0; i < array->size() && i < 7; ++i) {
                if (auto error = read_field(i, *array->get(i), card)) return *error;
            }
            return card;
        }
        const auto* table = node.as_table();
        if (!table) return wrong_type(node, "struct Card");

        // Keys in the order written, so the first faulty one is the one reported.
        std::vector<std::pair<std::string_view, const toml::node*>> keys;
        for (const auto& [key, value] : *table) keys.emplace_back(key.str(), &value);
        // Keys are ordered by line, then column. The stable sort keeps equal positions in table
        // order.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            const auto& pa = a.second->source().begin;
            const auto& pb = b.second->source().begin;
            return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
        });
        for (const auto& [key, value] : keys) {
            const auto* known = std::find_if(std::begin(field_names), std::end(field_names),
                                             [&](const char* f) { return key == f; });
            if (known == std::end(field_names)) continue;  // unknown keys are ignored
            const size_t field = static_cast<size_t>(known - std::begin(field_names));
            if (auto error = read_field(field, *value, card)) return *error;
            seen[field] = true;
        }
        // exe, name and what are required; the other fields keep Card's defaults when absent.
        for (size_t required : {0, 1, 2}) {
            if (!seen[required]) {
                return located_error(text, node.source(), fmt::format("missing field `{}`", field_names[required]));
            }
        }
        return card;
    }
};

// A text written as a quoted string, with its quotes, backslashes and line ends escaped.
std::string quoted(std::string_view text) {
    // Used only for the message printed when the built-in library fails, so it prints on one line.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

}  // namespace

// The embedded bytes come with an explicit size rather than relying on a terminator.
std::string_view card_library_text() { return std::string_view(varnoke_cards_toml, varnoke_cards_toml_size); }

Result<CardLibrary> parse_card_text(std::string_view text) {
    toml::parse_result parsed = toml::parse(text);
    // A syntax error is given in the same located form as a field error, with toml++'s own
    // description.
    if (!parsed) return located_error(text, parsed.error().source(), parsed.error().description());
    const toml::table& document = parsed.table();

    const toml::node* cards_node = document.get("card");
    // Without a card key there is no node to locate, so the message has no position.
    if (!cards_node) return Error{"TOML parse error: missing field `card`"};
    const Reader reader{text};
    const auto* elements = cards_node->as_array();
    if (!elements) return reader.wrong_type(*cards_node, "a sequence");

    CardLibrary library;
    library.cards.reserve(elements->size());
    for (const toml::node& element : *elements) {
        Result<Card> card = reader.read_card(element);
        if (!card) return card.error();
        library.cards.push_back(std::move(*card));
    }

    for (size_t position = 0; position < library.cards.size(); ++position) {
        for (const std::string& file_name : library.cards[position].exe) {
            // Keys are stored lowered by unicode_lower. A second claim on the same lowered name
            // fails, even within one card, and names the file as written.
            if (!library.index.emplace(unicode_lower(file_name), position).second) {
                return Error{"two cards claim " + file_name};
            }
        }
    }
    return library;
}

Result<CardLibrary> parse_card_library() { return parse_card_text(card_library_text()); }

std::shared_ptr<const CardLibrary> load_card_library() {
    Result<CardLibrary> library = parse_card_library();
    if (!library) {
        // On failure the quoted message goes to stderr and the process exits with status 1, so a
        // caller never gets a null library.
        std::fprintf(stderr, "the built-in card library is valid TOML: %s\n", quoted(library.error().message).c_str());
        std::fflush(stderr);
        std::exit(1);
    }
    return std::make_shared<const CardLibrary>(std::move(*library));
}

const Card* find_card(const CardLibrary& library, std::string_view file_name) {
    // Only names with an ASCII capital are lowered before lookup; others are looked up as given,
    // which skips the conversion.
    const bool has_ascii_capital =
        std::any_of(file_name.begin(), file_name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    const auto found = has_ascii_capital ? library.index.find(unicode_lower(file_name))
                                         : library.index.find(file_name);
    // A position outside the card list gives null, just as an unknown name does.
    if (found == library.index.end() || found->second >= library.cards.size()) return nullptr;
    return &library.cards[found->second];
}
