#include "actions/log.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/text.h"
#include "processes/grouping.h"
#include "sys/files.h"

namespace {

constexpr size_t entries_kept = 500;
constexpr size_t protected_in_effect = 64;
constexpr auto lock_retry_wait = std::chrono::milliseconds(20);
constexpr uint64_t most_entries_to_append = 598;
constexpr uint64_t largest_file_to_append = 524'288;
constexpr uint64_t rewrite_budget = 393'216;
// Appends stop at largest_file_to_append and a rewrite trims to rewrite_budget, so the program's
// own file stays well under this; parsing takes many times a file's size in memory.
constexpr uint64_t largest_log_to_read = 4 << 20;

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

// The two tests of whether an entry is undone differ once its undoing entry is trimmed away.
// The trims and the held set go by the index, which keeps the entry's key until it is rebuilt.
bool indexed_as_undone(const ActionLog& log, uint64_t id) { return log.undone_by.count(id) != 0; }

const LogEntry* find_entry(const std::vector<LogEntry>& entries, uint64_t id) {
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const LogEntry& entry, uint64_t wanted) { return entry.id < wanted; });
    return it != entries.end() && it->id == id ? &*it : nullptr;
}

// The queries count an entry as undone only while the entry that undid it is in the log.
bool undone_now(const ActionLog& log, uint64_t id) {
    const auto it = log.undone_by.find(id);
    return it != log.undone_by.end() && find_entry(log.entries, it->second) != nullptr;
}

// What the trims protect.
bool in_effect(const ActionLog& log, const LogEntry& entry) {
    if (indexed_as_undone(log, entry.id)) return false;
    if (entry.until != 0) return true;
    if (!entry.action || !has_undo(entry.undo)) return false;
    const ActionKind kind = entry.action->kind;
    return kind == ActionKind::Pause || kind == ActionKind::LimitCores || kind == ActionKind::LowerPriority;
}

// A timed pause that nothing has undone yet: its processes wait for this entry to resume them.
bool pending_timed_pause(const ActionLog& log, const LogEntry& entry) {
    return entry.until != 0 && !indexed_as_undone(log, entry.id);
}

void rebuild_index(ActionLog& log) {
    log.undone_by.clear();
    for (const LogEntry& entry : log.entries)
        if (entry.undoes != 0) log.undone_by[entry.undoes] = entry.id;
}

void remove_marked(std::vector<LogEntry>& entries, const std::vector<bool>& remove) {
    size_t index = 0;
    std::erase_if(entries, [&](const LogEntry&) { return remove[index++]; });
}

std::vector<uint64_t> ids_of(const std::vector<LogEntry>& entries) {
    std::vector<uint64_t> ids;
    ids.reserve(entries.size());
    for (const LogEntry& entry : entries) ids.push_back(entry.id);
    return ids;
}

// The file as read now: its entries, its size in bytes read, and its last-write time.
struct FileRead {
    std::vector<LogEntry> entries;
    uint64_t size = 0;
    uint64_t time = 0;
};

// Why path could not be used: a folder in a file's place is named as one.
std::string file_failure(const std::string& path, const Error& error) {
    if (path_kind(path) == PathKind::Folder)
        return fmt::format("{} is a folder, where Varnoke keeps a file of that name.", path);
    return error.message;
}

// The error when the file is missing or cannot be read.
Result<FileRead> read_log_file(const std::string& path) {
    // The stamp is taken first: if the file changes while it is read, the next reload sees a
    // newer stamp and reads again.
    const Result<FileStamp> stamp = file_stamp(path);
    if (!stamp) return stamp.error();
    const Result<std::string> text = read_file_at_most(path, largest_log_to_read);
    if (!text) return text.error();
    return FileRead{parse_log_text(*text), text->size(), stamp->modified};
}

// Takes in what the file holds: the file's version of every entry, except this process's own
// entries, which stay as they are in memory. True when the ids changed.
bool merge_file(ActionLog& log, FileRead read) {
    const std::vector<uint64_t> before = ids_of(log.entries);
    const uint64_t count_read = read.entries.size();
    std::erase_if(read.entries, [&](const LogEntry& entry) { return log.own_ids.count(entry.id) != 0; });
    std::erase_if(log.entries, [&](const LogEntry& entry) { return find_entry(read.entries, entry.id) != nullptr; });
    std::vector<LogEntry> merged = std::move(read.entries);
    merged.insert(merged.end(), std::make_move_iterator(log.entries.begin()),
                  std::make_move_iterator(log.entries.end()));
    std::stable_sort(merged.begin(), merged.end(), [](const LogEntry& a, const LogEntry& b) { return a.id < b.id; });
    log.entries = std::move(merged);
    log.file_entries = count_read;
    log.file_size = read.size;
    log.file_time = read.time;
    rebuild_index(log);
    log_count_trim(log);
    return ids_of(log.entries) != before;
}

// The whole file from memory. An id that the file (as read under the lock) already holds keeps
// the file's line: when this process could not save an entry, another may since have written
// the same id, and that entry must not be lost.
Result<void> rewrite_file(ActionLog& log, const std::string& path, const std::vector<LogEntry>& on_disk) {
    log_size_trim(log);
    std::string text(log_header);
    text += '\n';
    for (const LogEntry& entry : log.entries) {
        const LogEntry* saved = find_entry(on_disk, entry.id);
        text += write_log_line(saved ? *saved : entry);
        text += '\n';
    }
    Result<void> written = write_file_atomically(path, text);
    if (written) log.file_entries = log.entries.size();
    return written;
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
    number("id", entry.id);
    number("when", entry.when);
    field("action", entry.action ? action_name(entry.action->kind, entry.action->number) : "");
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
    } else if (const auto* change = std::get_if<UndoChange>(&entry.undo)) {
        field("undo", "change");
        field("change", change_names[static_cast<size_t>(change->change)]);
        field("what", change->what);
        field("target", change->target);
        field("before", change->before);
    }
    return line;
}

std::optional<LogEntry> parse_log_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return std::nullopt;

    LogEntry entry;
    std::map<std::string, std::string, std::less<>> texts;  // keys read as plain texts
    std::optional<std::string> folder;
    bool admin = false;

    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        const std::string_view piece = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = piece.substr(0, eq);
        std::string value = unescape_log_value(piece.substr(eq + 1));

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
            folder = std::move(value);
        } else if (key == "name") {
            entry.name = std::move(value);
        } else if (key == "image") {
            entry.image = std::move(value);
        } else if (key == "text") {
            entry.text = std::move(value);
        } else if (key == "note") {
            entry.note = std::move(value);
        } else if (key == "path" || key == "cmd" || key == "what" || key == "target" || key == "before" ||
                   key == "change" || key == "undo-data" || key == "undo") {
            texts[std::string(key)] = std::move(value);
        }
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
        UndoStart start_undo{text_of("path"), text_of("cmd"), folder, admin};
        if (!start_undo.path.empty() && !start_undo.cmd.empty()) entry.undo = std::move(start_undo);
    } else if (undo == "change") {
        const std::string change = text_of("change");
        const auto named = std::find(std::begin(change_names), std::end(change_names), change);
        const std::string target = text_of("target");
        if (named != std::end(change_names) && !target.empty())
            entry.undo = UndoChange{static_cast<ChangeKind>(named - std::begin(change_names)), text_of("what"), target,
                                    text_of("before")};
    }
    return entry;
}

std::vector<LogEntry> parse_log_text(std::string_view raw) {
    const std::string text = valid_utf8(raw);
    std::vector<LogEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = std::min(text.find('\n', start), text.size());
        if (auto entry = parse_log_line(std::string_view(text).substr(start, lf - start)))
            entries.push_back(std::move(*entry));
        start = lf + 1;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) { return a.id < b.id; });
    const auto duplicates = std::unique(entries.begin(), entries.end(),
                                        [](const LogEntry& a, const LogEntry& b) { return a.id == b.id; });
    entries.erase(duplicates, entries.end());
    return entries;
}

ActionLog load_action_log(const std::string& path) {
    ActionLog log;
    log.path = path;
    if (Result<FileRead> read = read_log_file(path)) {
        log.entries = std::move(read->entries);
        log.file_entries = log.entries.size();
        log.file_size = read->size;
        log.file_time = read->time;
    }
    rebuild_index(log);
    log_count_trim(log);
    return log;
}

bool log_reload(ActionLog& log) {
    if (!log.path) return false;
    const Result<FileStamp> stamp = file_stamp(*log.path);
    if (!stamp) return false;
    if (log.file_size == stamp->size && log.file_time == stamp->modified) return false;
    Result<FileRead> read = read_log_file(*log.path);
    if (!read) return false;
    return merge_file(log, std::move(*read));
}

uint64_t log_current_id(const ActionLog& log, uint64_t id) {
    const auto it = log.renumbered.find(id);
    return it != log.renumbered.end() ? it->second : id;
}

uint64_t log_append(ActionLog& log, LogEntry entry) {
    // 0 when no id is left: the entry is not kept.
    const auto add = [&]() -> uint64_t {
        const std::optional<uint64_t> next = next_line_id(log.entries.empty() ? 0 : log.entries.back().id);
        if (!next) {
            log.not_saved = true;
            log.save_error = "The log already holds the largest id an entry can have.";
            return 0;
        }
        const uint64_t id = *next;
        entry.id = id;
        if (entry.undoes != 0) log.undone_by[entry.undoes] = id;
        log.own_ids.insert(id);
        log.entries.push_back(std::move(entry));
        log_count_trim(log);
        return id;
    };
    const auto keep_unsaved = [&](std::string why) {
        log.not_saved = true;
        log.save_error = std::move(why);
        const uint64_t id = add();
        if (id != 0) log.unsaved_ids.insert(id);
        return id;
    };
    log.save_error.clear();
    if (!log.path) {
        log.not_saved = false;
        return add();
    }
    const std::string& path = *log.path;

    // Without the lock nothing is written: an id not taken under the lock could be another
    // process's too. Such an entry lives in memory, as after any failed write.
    const std::string folder = parent_folder(path);
    if (const Result<void> made = create_folders(folder); !made) {
        log_reload(log);
        return keep_unsaved(file_failure(folder, made.error()));
    }
    const std::string lock_path = sibling_with_extension(path, ".lock");
    const int attempts = static_cast<int>(std::max<uint32_t>(1, log.lock_wait_ms / lock_retry_wait.count()));
    const Result<FileLock> lock = take_lock_file(lock_path, attempts, lock_retry_wait);
    if (!lock) {
        log_reload(log);
        return keep_unsaved(file_failure(lock_path, lock.error()));
    }

    // Under the lock the file is always read again: a size and time that look unchanged can
    // hide a rewrite (coarse file times), and the new id must follow every id in the file.
    const bool exists = file_stamp(path).ok();
    std::optional<FileRead> read;
    if (exists) {
        Result<FileRead> file = read_log_file(path);
        // A file that exists but cannot be read is never written blind.
        if (!file) return keep_unsaved(file_failure(path, file.error()));
        read = std::move(*file);
    }

    // The entries kept in memory and the new one each need an id after every id in memory and
    // in the file; when they do not all fit, nothing moves and the new entry is not kept.
    const uint64_t file_largest = read && !read->entries.empty() ? read->entries.back().id : 0;
    const uint64_t memory_largest = log.entries.empty() ? 0 : log.entries.back().id;
    if (largest_line_id - std::max(file_largest, memory_largest) < log.unsaved_ids.size() + 1) {
        log.not_saved = true;
        log.save_error = "The log already holds the largest id an entry can have.";
        return 0;
    }

    // Entries kept in memory may share their ids with entries another process wrote since:
    // they move to the next free ids after the file's highest before anything is written.
    std::vector<LogEntry> unsaved;
    for (const uint64_t old_id : log.unsaved_ids) {
        // The id is not this process's any more, even for an entry the trim took.
        log.own_ids.erase(old_id);
        const auto it = std::find_if(log.entries.begin(), log.entries.end(),
                                     [&](const LogEntry& e) { return e.id == old_id; });
        if (it == log.entries.end()) continue;
        unsaved.push_back(std::move(*it));
        log.entries.erase(it);
    }
    log.unsaved_ids.clear();
    std::vector<LogEntry> on_disk;
    uint64_t highest = log.entries.empty() ? 0 : log.entries.back().id;
    if (read) {
        on_disk = read->entries;
        if (!on_disk.empty()) highest = std::max(highest, on_disk.back().id);
        merge_file(log, std::move(*read));
        if (!log.entries.empty()) highest = std::max(highest, log.entries.back().id);
    }
    // A new id may be the old id of another entry that moves now: every reference is mapped
    // once, never through a chain of moves.
    std::map<uint64_t, uint64_t> moved;
    for (LogEntry& kept : unsaved) {
        moved[kept.id] = ++highest;
        kept.id = highest;
    }
    const auto follow = [&](uint64_t& id) {
        if (const auto it = moved.find(id); it != moved.end()) id = it->second;
    };
    for (auto& [given, now] : log.renumbered) follow(now);
    for (const auto& [old_id, new_id] : moved)
        if (old_id != new_id) log.renumbered.try_emplace(old_id, new_id);
    for (LogEntry& kept : unsaved) {
        follow(kept.undoes);
        log.own_ids.insert(kept.id);
        log.entries.push_back(std::move(kept));
    }
    follow(entry.undoes);
    rebuild_index(log);
    std::vector<uint64_t> to_write;
    for (const auto& [old_id, new_id] : moved) to_write.push_back(new_id);
    const uint64_t id = add();
    to_write.push_back(id);

    Result<void> written = Error{};
    const Result<FileStamp> stamp = file_stamp(path);
    const bool append =
        stamp && log.file_entries + to_write.size() <= most_entries_to_append + 1 && stamp->size <= largest_file_to_append;
    if (append) {
        std::string lines;
        for (const uint64_t new_id : to_write)
            if (const LogEntry* added = find_entry(log.entries, new_id)) lines += write_log_line(*added) + "\n";
        written = append_to_file(path, lines);
        if (written) log.file_entries += to_write.size();
    } else {
        written = rewrite_file(log, path, on_disk);
    }
    log.not_saved = !written;
    if (!written) log.save_error = file_failure(path, written.error());
    if (!written)
        for (const uint64_t new_id : to_write) log.unsaved_ids.insert(new_id);
    const Result<FileStamp> after = file_stamp(path);
    log.file_size = after ? std::optional<uint64_t>(after->size) : std::nullopt;
    log.file_time = after ? std::optional<uint64_t>(after->modified) : std::nullopt;
    return id;
}

void log_count_trim(ActionLog& log) {
    if (log.entries.size() <= entries_kept) return;
    std::set<uint64_t> kept;
    for (auto it = log.entries.rbegin(); it != log.entries.rend() && kept.size() < protected_in_effect; ++it)
        if (in_effect(log, *it)) kept.insert(it->id);

    size_t to_remove = log.entries.size() - entries_kept;
    std::vector<bool> remove(log.entries.size(), false);
    // An entry not yet saved goes only after every saved one: its id is taken again when it is
    // written, so a low id says nothing of its age, and the file has no copy of it.
    for (const bool unsaved_pass : {false, true}) {
        // Never the newest entry: when everything older is protected, that is the entry just added.
        for (size_t i = 0; i + 1 < log.entries.size() && to_remove > 0; ++i) {
            const LogEntry& entry = log.entries[i];
            if (log.unsaved_ids.contains(entry.id) != unsaved_pass || kept.count(entry.id) ||
                pending_timed_pause(log, entry))
                continue;
            remove[i] = true;
            --to_remove;
        }
    }
    remove_marked(log.entries, remove);
}

void log_size_trim(ActionLog& log) {
    uint64_t total = 0;
    for (const LogEntry& entry : log.entries) total += write_log_line(entry).size() + 1;
    std::vector<bool> remove(log.entries.size(), false);
    // Removing an entry changes no other entry's standing, so one pass from the oldest is
    // the same as looking for the oldest removable entry again after each removal.
    for (size_t i = 0; i + 1 < log.entries.size() && total > rewrite_budget; ++i) {
        if (in_effect(log, log.entries[i])) continue;
        remove[i] = true;
        total -= write_log_line(log.entries[i]).size() + 1;
    }
    remove_marked(log.entries, remove);
}

std::optional<LogEntry> log_find_entry(const std::vector<LogEntry>& entries, uint64_t id) {
    const LogEntry* entry = find_entry(entries, id);
    return entry ? std::optional<LogEntry>(*entry) : std::nullopt;
}

std::optional<LogEntry> log_undone_by(const ActionLog& log, uint64_t id) {
    const auto it = log.undone_by.find(id);
    if (it == log.undone_by.end()) return std::nullopt;
    return log_find_entry(log.entries, it->second);
}

std::vector<uint64_t> log_due_entries(const ActionLog& log, uint64_t now) {
    std::vector<uint64_t> due;
    for (const LogEntry& entry : log.entries)
        if (entry.until != 0 && entry.until <= now && !undone_now(log, entry.id)) due.push_back(entry.id);
    return due;
}

std::optional<LogEntry> log_in_effect_for(const ActionLog& log, ActionKind kind,
                                          const std::function<bool(const ProcessId&)>& test) {
    if (kind != ActionKind::Pause && kind != ActionKind::Resume && kind != ActionKind::LimitCores &&
        kind != ActionKind::RestoreCores && kind != ActionKind::LowerPriority)
        return std::nullopt;
    for (auto it = log.entries.rbegin(); it != log.entries.rend(); ++it) {
        if (!it->action || it->action->kind != kind || !has_undo(it->undo) || undone_now(log, it->id)) continue;
        if (std::any_of(it->pids.begin(), it->pids.end(), test)) return *it;
    }
    return std::nullopt;
}

std::set<ProcessId> log_held_processes(const ActionLog& log, ActionKind kind) {
    std::set<ProcessId> held;
    if (kind != ActionKind::LimitCores && kind != ActionKind::RestoreCores && kind != ActionKind::LowerPriority)
        return held;
    for (const LogEntry& entry : log.entries)
        if (entry.action && entry.action->kind == kind && has_undo(entry.undo) &&
            !indexed_as_undone(log, entry.id))
            held.insert(entry.pids.begin(), entry.pids.end());
    return held;
}

std::set<ProcessId> target_identity_set(const AppGroup& line, const ProcessInfo* process) {
    if (process) return {ProcessId{process->pid, process->start_time}};
    std::set<ProcessId> ids;
    for (const ProcessInfo& member : line.members) ids.insert(ProcessId{member.pid, member.start_time});
    return ids;
}

std::optional<LogEntry> log_entry_to_restore(ActionKind kind, const std::set<ProcessId>& targets,
                                             const ActionLog& log) {
    ActionKind wanted;
    switch (kind) {
        case ActionKind::Resume: wanted = ActionKind::Pause; break;
        case ActionKind::RestoreCores: wanted = ActionKind::LimitCores; break;
        case ActionKind::RestorePriority: wanted = ActionKind::LowerPriority; break;
        default: return std::nullopt;
    }
    return log_in_effect_for(log, wanted, [&](const ProcessId& id) { return targets.count(id) != 0; });
}
