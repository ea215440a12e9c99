// The action log's entries as lines of text and back (see log_lines.h).
#include "actions/log_lines.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"

namespace {

struct NamedKind {
    ActionKind kind;
    std::string_view name;
};
constexpr NamedKind action_names[] = {
    {ActionKind::End, "end"},
    {ActionKind::EndTree, "end-tree"},
    {ActionKind::Pause, "pause"},
    {ActionKind::Resume, "resume"},
    {ActionKind::LimitCores, "limit-cores"},
    {ActionKind::RestoreCores, "restore-cores"},
    {ActionKind::LowerPriority, "lower-priority"},
    {ActionKind::RestorePriority, "restore-priority"},
    {ActionKind::SafeStop, "safe-stop"},
    {ActionKind::StartAgain, "start-again"},
};

constexpr std::string_view change_names[] = {"on", "off", "unpin"};

// "pid@start" with both parts present.
std::optional<ProcessId> parse_identity(std::string_view text) {
    const size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const auto pid = parse_whole_number<uint32_t>(text.substr(0, at));
    const auto start = parse_whole_number<uint64_t>(text.substr(at + 1));
    if (!pid || !start) return std::nullopt;
    return ProcessId{*pid, *start};
}

// Calls each(piece) for every non-empty piece between commas; false when each refuses one.
template <class Each>
bool for_each_list_item(std::string_view list, Each each) {
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view piece = list.substr(start, comma - start);
        if (!piece.empty() && !each(piece)) return false;
        start = comma + 1;
    }
    return true;
}

// "identity=value,identity=value" of the priority and cores undo data.
template <class T>
std::optional<std::vector<std::pair<ProcessId, T>>> parse_undo_list(std::string_view list) {
    std::vector<std::pair<ProcessId, T>> items;
    const bool ok = for_each_list_item(list, [&](std::string_view piece) {
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos) return false;
        const auto id = parse_identity(piece.substr(0, eq));
        const auto value = parse_whole_number<T>(piece.substr(eq + 1));
        if (!id || !value) return false;
        items.emplace_back(*id, *value);
        return true;
    });
    if (!ok) return std::nullopt;
    return items;
}

template <class T>
std::string undo_list_text(const std::vector<std::pair<ProcessId, T>>& items) {
    std::string text;
    for (const auto& [id, value] : items) {
        if (!text.empty()) text += ',';
        text += fmt::format("{}={}", process_id_text(id), value);
    }
    return text;
}

// The "volume:id-high:id-low:size:written" of a file field; none unless it is five numbers.
std::optional<FileIdentity> parse_file_identity(std::string_view text) {
    uint64_t numbers[5] = {};
    size_t start = 0;
    for (size_t i = 0; i < 5; ++i) {
        const size_t colon = i < 4 ? text.find(':', start) : text.size();
        if (colon == std::string_view::npos) return std::nullopt;
        const auto parsed = parse_whole_number<uint64_t>(text.substr(start, colon - start));
        if (!parsed) return std::nullopt;
        numbers[i] = *parsed;
        start = colon + 1;
    }
    return FileIdentity{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

// The "uid:gid:group,group..." of a run-as field; none unless it is that.
std::optional<RunAs> parse_run_as(std::string_view text) {
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto uid = parse_whole_number<uint32_t>(text.substr(0, first));
    const auto gid = parse_whole_number<uint32_t>(text.substr(first + 1, second - first - 1));
    if (!uid || !gid) return std::nullopt;
    RunAs run_as{*uid, *gid, {}};
    const std::string_view groups = text.substr(second + 1);
    for (size_t start = 0; !groups.empty();) {
        const size_t comma = std::min(groups.find(',', start), groups.size());
        const auto group = parse_whole_number<uint32_t>(groups.substr(start, comma - start));
        if (!group) return std::nullopt;
        run_as.groups.push_back(*group);
        if (comma == groups.size()) break;
        start = comma + 1;
    }
    return run_as;
}

// The action of an "action" field; absent when the name or its number is bad. Only a pause and
// a core limit carry a number: another action's number is read as none, as it is written.
std::optional<LogAction> parse_action_value(std::string_view value) {
    uint32_t number = 0;
    std::string_view name = value;
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        const auto parsed = parse_whole_number<uint32_t>(value.substr(colon + 1));
        if (!parsed) return std::nullopt;
        number = *parsed;
        name = value.substr(0, colon);
    }
    const auto kind = parse_action_name(name);
    if (!kind || (*kind == ActionKind::LimitCores && number < 1)) return std::nullopt;
    if (*kind != ActionKind::Pause && *kind != ActionKind::LimitCores) number = 0;
    return LogAction{*kind, number};
}

// Whether write_log_line writes a field of the known key for the entry.
bool written_for(std::string_view key, const LogEntry& entry) {
    static constexpr std::string_view always[] = {"id", "when", "action", "name", "image", "pids", "total", "text", "note"};
    if (std::find(std::begin(always), std::end(always), key) != std::end(always)) return true;
    if (key == "undoes") return entry.undoes != 0;
    if (key == "until") return entry.until != 0;
    if (key == "error") return entry.error != 0;
    if (key == "rule") return entry.rule != 0;
    if (key == "undo") return has_undo(entry.undo);
    if (key == "undo-data")
        return std::holds_alternative<UndoPriority>(entry.undo) || std::holds_alternative<UndoCores>(entry.undo);
    if (const auto* start = std::get_if<UndoStart>(&entry.undo)) {
        if (key == "path" || key == "cmd") return true;
        if (key == "folder") return start->folder.has_value();
        if (key == "admin") return start->admin;
        if (key == "file") return start->file.has_value();
        if (key == "run-as") return start->run_as.has_value();
    }
    if (std::holds_alternative<UndoChange>(entry.undo))
        return key == "change" || key == "what" || key == "target" || key == "before";
    return false;
}

// Puts in kept_fields what the entry does not take of the line's fields (key: empty for an
// unknown one): unknown keys, and the last field of a known key that the writer would not write
// for the entry, or an action it did not take (first, where it is written). Earlier fields of a
// known key gave way to the last.
void keep_fields_not_taken(LogEntry& entry, const std::vector<std::pair<std::string_view, std::string_view>>& fields,
                           const std::map<std::string_view, size_t>& last_of_key) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& [key, raw] = fields[i];
        if (!key.empty()) {
            if (last_of_key.at(key) != i) continue;
            const bool untaken_action =
                key == "action" && !entry.action && !unescape_log_value(raw.substr(raw.find('=') + 1)).empty();
            if (written_for(key, entry) && !untaken_action) continue;
        }
        // A line end written back as read would split the line: such a field is escaped again.
        const size_t eq = raw.find('=');
        std::string kept = raw.find_first_of("\r\n") == std::string_view::npos
                               ? std::string(raw)
                               : std::string(raw.substr(0, eq + 1)) + escape_log_value(unescape_log_value(raw.substr(eq + 1)));
        // The action comes first, as it is written before the other fields kept.
        const auto at = key == "action" ? entry.kept_fields.begin() : entry.kept_fields.end();
        entry.kept_fields.insert(at, std::move(kept));
    }
}

}  // namespace

std::string action_name(ActionKind kind, uint32_t number) {
    std::string name;
    for (const NamedKind& named : action_names)
        if (named.kind == kind) name = named.name;
    if ((kind == ActionKind::Pause && number != 0) || kind == ActionKind::LimitCores)
        name += fmt::format(":{}", number);
    return name;
}

std::optional<ActionKind> parse_action_name(std::string_view name) {
    for (const NamedKind& named : action_names)
        if (named.name == name) return named.kind;
    return std::nullopt;
}

std::string escape_log_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string unescape_log_value(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;
        switch (text[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: out += text[i];
        }
    }
    return out;
}

std::optional<uint64_t> line_id_field(std::string_view line, std::string_view key, uint64_t largest) {
    std::optional<uint64_t> highest;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a kept line's CR ends no field
    size_t start = 0;
    while (start <= line.size()) {
        const size_t tab = std::min(line.find('\t', start), line.size());
        const std::string_view field = line.substr(start, tab - start);
        start = tab + 1;
        if (field.size() <= key.size() || !field.starts_with(key) || field[key.size()] != '=') continue;
        const std::optional<uint64_t> id =
            parse_whole_number<uint64_t>(unescape_log_value(field.substr(key.size() + 1)));
        if (id && *id <= largest) highest = std::max(highest.value_or(0), *id);
    }
    return highest;
}

void append_log_field(std::string& line, std::string_view key, std::string_view value) {
    if (!line.empty()) line += '\t';
    line += key;
    line += '=';
    line += escape_log_value(value);
}

std::string write_log_line(const LogEntry& entry) {
    std::string line;
    const auto field = [&](std::string_view key, std::string_view value) { append_log_field(line, key, value); };
    const auto number = [&](std::string_view key, uint64_t value) { field(key, fmt::format("{}", value)); };

    std::string pids;
    for (const ProcessId& id : entry.pids) {
        if (!pids.empty()) pids += ',';
        pids += process_id_text(id);
    }
    const auto kept = [&](std::string_view as_read) {
        if (!line.empty()) line += '\t';
        line += as_read;
    };
    // An action this version does not take is written back as it was read.
    const auto kept_action = entry.action ? entry.kept_fields.end()
                                          : std::find_if(entry.kept_fields.begin(), entry.kept_fields.end(),
                                                         [](const std::string& f) { return f.starts_with("action="); });
    number("id", entry.id);
    number("when", entry.when);
    if (kept_action != entry.kept_fields.end()) kept(*kept_action);
    else field("action", entry.action ? action_name(entry.action->kind, entry.action->number) : "");
    field("name", entry.name);
    field("image", entry.image);
    field("pids", pids);
    number("total", entry.total);
    field("text", entry.text);
    field("note", entry.note);
    if (entry.undoes != 0) number("undoes", entry.undoes);
    if (entry.until != 0) number("until", entry.until);
    if (entry.error != 0) number("error", entry.error);
    if (entry.rule != 0) number("rule", entry.rule);

    if (std::holds_alternative<UndoResume>(entry.undo)) {
        field("undo", "resume");
    } else if (const auto* priority = std::get_if<UndoPriority>(&entry.undo)) {
        field("undo", "priority");
        field("undo-data", undo_list_text(priority->before));
    } else if (const auto* cores = std::get_if<UndoCores>(&entry.undo)) {
        field("undo", "cores");
        field("undo-data", undo_list_text(cores->before));
    } else if (const auto* start = std::get_if<UndoStart>(&entry.undo)) {
        field("undo", "start");
        field("path", start->path);
        field("cmd", start->cmd);
        if (start->folder) field("folder", *start->folder);
        if (start->admin) field("admin", "1");
        if (start->file)
            field("file", fmt::format("{}:{}:{}:{}:{}", start->file->volume, start->file->id_high, start->file->id_low,
                                      start->file->size, start->file->written));
        if (start->run_as)
            field("run-as", fmt::format("{}:{}:{}", start->run_as->uid, start->run_as->gid,
                                        fmt::join(start->run_as->groups, ",")));
    } else if (const auto* change = std::get_if<UndoChange>(&entry.undo)) {
        field("undo", "change");
        field("change", change_names[static_cast<size_t>(change->change)]);
        field("what", change->what);
        field("target", change->target);
        field("before", change->before);
    }
    for (auto it = entry.kept_fields.begin(); it != entry.kept_fields.end(); ++it)
        if (it != kept_action) kept(*it);
    return line;
}

std::optional<LogEntry> parse_log_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return std::nullopt;

    LogEntry entry;
    std::map<std::string, std::string, std::less<>> texts;  // keys read as plain texts
    std::optional<std::string> folder;
    bool admin = false;
    std::optional<FileIdentity> file;
    std::optional<RunAs> run_as;
    // Every field as read, with its key; a known key's last field is the one that counts.
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    std::map<std::string_view, size_t> last_of_key;
    const bool valid_line = is_valid_utf8(line);

    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        const std::string_view raw = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        // Lines end at LF and fields at TAB, which no UTF-8 sequence holds: each field is made
        // valid on its own, as the whole line would be.
        const std::string valid = valid_line ? std::string() : valid_utf8(raw);
        const std::string_view piece = valid_line ? raw : std::string_view(valid);
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos || piece.size() > largest_line_field) return std::nullopt;
        const std::string_view key = piece.substr(0, eq);
        std::string value = unescape_log_value(piece.substr(eq + 1));
        // What names a program or its file keeps its bytes: a Linux path need not be UTF-8.
        // A known key is ASCII, so its "=" lies where it does in the line as read.
        const auto bytes_as_read = [&] { return unescape_log_value(raw.substr(eq + 1)); };
        bool known = true;

        const auto u64_field = [&](uint64_t& out) {
            const auto parsed = parse_whole_number<uint64_t>(value);
            if (parsed) out = *parsed;
            return parsed.has_value();
        };
        const auto u32_field = [&](uint32_t& out) {
            const auto parsed = parse_whole_number<uint32_t>(value);
            if (parsed) out = *parsed;
            return parsed.has_value();
        };

        if (key == "id") {
            if (!u64_field(entry.id)) return std::nullopt;
        } else if (key == "when") {
            if (!u64_field(entry.when)) return std::nullopt;
        } else if (key == "undoes") {
            if (!u64_field(entry.undoes)) return std::nullopt;
        } else if (key == "until") {
            if (!u64_field(entry.until)) return std::nullopt;
        } else if (key == "rule") {
            if (!u64_field(entry.rule)) return std::nullopt;
        } else if (key == "total") {
            if (!u32_field(entry.total)) return std::nullopt;
        } else if (key == "error") {
            if (!u32_field(entry.error)) return std::nullopt;
        } else if (key == "pids") {
            entry.pids.clear();
            const bool ok = for_each_list_item(value, [&](std::string_view piece) {
                const auto id = parse_identity(piece);
                if (id) entry.pids.push_back(*id);
                return id.has_value();
            });
            if (!ok) return std::nullopt;
        } else if (key == "action") {
            entry.action = parse_action_value(value);
        } else if (key == "admin") {
            admin = value == "1";
        } else if (key == "folder") {
            folder = bytes_as_read();
        } else if (key == "name") {
            entry.name = bytes_as_read();
        } else if (key == "image") {
            entry.image = bytes_as_read();
        } else if (key == "text") {
            entry.text = std::move(value);
        } else if (key == "note") {
            entry.note = std::move(value);
        } else if (key == "file") {
            file = parse_file_identity(value);
        } else if (key == "run-as") {
            run_as = parse_run_as(value);
        } else if (key == "path" || key == "cmd") {
            texts[std::string(key)] = bytes_as_read();
        } else if (key == "what" || key == "target" || key == "before" || key == "change" || key == "undo-data" ||
                   key == "undo") {
            texts[std::string(key)] = std::move(value);
        } else {
            // Written back as it was read, so a key must not end the line.
            if (key.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
            known = false;
        }
        const std::string_view raw_key = raw.substr(0, raw.find('='));
        if (known) last_of_key[raw_key] = fields.size();
        fields.emplace_back(known ? raw_key : std::string_view(), raw);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (entry.id == 0 || entry.id > largest_line_id || entry.text.empty()) return std::nullopt;

    const auto text_of = [&](std::string_view key) {
        const auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    };
    const std::string undo = text_of("undo");
    if (undo == "priority") {
        auto items = parse_undo_list<uint32_t>(text_of("undo-data"));
        if (!items) return std::nullopt;
        entry.undo = UndoPriority{std::move(*items)};
    } else if (undo == "cores") {
        auto items = parse_undo_list<uint64_t>(text_of("undo-data"));
        if (!items) return std::nullopt;
        entry.undo = UndoCores{std::move(*items)};
    } else if (undo == "resume") {
        entry.undo = UndoResume{};
    } else if (undo == "start") {
        UndoStart start_undo{text_of("path"), text_of("cmd"), folder, admin, file, run_as};
        if (!start_undo.path.empty() && !start_undo.cmd.empty()) entry.undo = std::move(start_undo);
    } else if (undo == "change") {
        const std::string change = text_of("change");
        const auto named = std::find(std::begin(change_names), std::end(change_names), change);
        const std::string target = text_of("target");
        if (named != std::end(change_names) && !target.empty())
            entry.undo = UndoChange{static_cast<ChangeKind>(named - std::begin(change_names)), text_of("what"), target,
                                    text_of("before")};
    }
    keep_fields_not_taken(entry, fields, last_of_key);
    return entry;
}

LogText read_log_text(std::string_view raw) {
    LogText read;
    uint64_t largest = 0;
    std::set<uint64_t> ids;
    size_t start = 0;
    // Lines end at LF, which no UTF-8 sequence holds: each line is read on its own, as the whole
    // text would be, and one that gives no entry keeps its bytes.
    while (start < raw.size()) {
        const size_t lf = std::min(raw.find('\n', start), raw.size());
        // A line that gives no entry is kept with its bytes, a CR before its LF too.
        const std::string_view whole = raw.substr(start, lf - start);
        start = lf + 1;
        std::string_view line = whole;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line == log_header) continue;
        if (line.front() == '#') {
            read.unreadable.push_back({largest, std::string(whole), true});
            continue;
        }
        // A line whose id a line above it has is kept as it is, not dropped at the next rewrite.
        std::optional<LogEntry> entry = parse_log_line(line);
        if (entry && ids.insert(entry->id).second) {
            largest = std::max(largest, entry->id);
            read.entries.push_back(std::move(*entry));
        } else {
            read.unreadable.push_back({largest, std::string(whole)});
        }
    }
    std::sort(read.entries.begin(), read.entries.end(), [](const LogEntry& a, const LogEntry& b) { return a.id < b.id; });
    return read;
}

uint64_t last_log_id(const std::vector<LogEntry>& entries, const std::vector<UnreadableLogLine>& unreadable) {
    uint64_t last = entries.empty() ? 0 : entries.back().id;
    for (const UnreadableLogLine& line : unreadable)
        if (!line.comment) last = std::max(last, line_id_field(line.text, "id").value_or(0));
    return last;
}

std::string log_file_text(const std::vector<LogEntry>& entries, const std::vector<UnreadableLogLine>& unreadable) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    size_t size = log_header.size() + 1;
    for (const LogEntry& entry : entries) size += lines.emplace_back(write_log_line(entry)).size() + 1;
    for (const UnreadableLogLine& line : unreadable) size += line.text.size() + 1;
    // One allocation: a file near the 4 MB read would otherwise be copied as it grows.
    std::string text;
    text.reserve(size);
    text += log_header;
    text += '\n';
    size_t kept = 0;
    const auto put_back_before = [&](uint64_t id) {
        for (; kept < unreadable.size() && unreadable[kept].after < id; ++kept) {
            text += unreadable[kept].text;
            text += '\n';
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        put_back_before(entries[i].id);
        text += lines[i];
        text += '\n';
    }
    for (; kept < unreadable.size(); ++kept) {  // those after the last entry, whatever its id
        text += unreadable[kept].text;
        text += '\n';
    }
    return text;
}
