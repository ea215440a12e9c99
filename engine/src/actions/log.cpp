// The action log's file and its lock: loading, reloading and appending (see log.h).
#include "actions/log.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

using std::chrono::milliseconds;

constexpr auto lock_retry_wait = milliseconds(20);
// A lock file that fails for another reason than a holder: on Windows one that its holder let go
// of stays, refusing access, while anything else still has it open (a scanner).
constexpr auto lock_failure_retries = milliseconds(1'000);
constexpr uint64_t most_entries_to_append = 598;
constexpr uint64_t largest_file_to_append = 524'288;

// Said when the file is too large to read or to write whole.
constexpr std::string_view too_large_way_out =
    "Move it out of its folder so that Varnoke starts a new one, or delete lines from it.";

std::vector<uint64_t> ids_of(const std::vector<LogEntry>& entries) {
    std::vector<uint64_t> ids;
    ids.reserve(entries.size());
    for (const LogEntry& entry : entries) ids.push_back(entry.id);
    return ids;
}

// The file as read now: its entries, its lines that give none, its size in bytes read, and its
// last-write time.
struct FileRead {
    std::vector<LogEntry> entries;
    std::vector<UnreadableLogLine> unreadable;
    uint64_t size = 0;
    uint64_t time = 0;
};

// The error when the file is missing or cannot be read. A missing file is put back first from
// the sibling a writer that is gone left (put_back_left_sibling), as every data file is. The
// lines read ahead are taken, not parsed again, when the file still holds their bytes.
Result<FileRead> read_log_file(const std::string& path, std::optional<LogReadAhead> ahead = std::nullopt) {
    put_back_left_sibling(path);
    // The stamp is taken first: if the file changes while it is read, the next reload sees a
    // newer stamp and reads again.
    const Result<FileStamp> stamp = file_stamp(path);
    if (!stamp) return stamp.error();
    const Result<std::string> text = read_file_at_most(path, largest_log_to_read, too_large_way_out);
    if (!text) return text.error();
    LogText read = ahead && ahead->bytes == *text ? std::move(ahead->text) : read_log_text(*text);
    return FileRead{std::move(read.entries), std::move(read.unreadable), text->size(), stamp->modified};
}

// Takes in what the file holds: the file's version of every entry, except this process's own
// entries, which stay as they are in memory. True when the ids or the unreadable lines changed.
bool merge_file(ActionLog& log, FileRead read) {
    const std::vector<uint64_t> before = ids_of(log.entries);
    const bool same_unreadable = read.unreadable == log.unreadable_lines;
    log.unreadable_lines = std::move(read.unreadable);
    const uint64_t count_read = read.entries.size();
    std::erase_if(read.entries, [&](const LogEntry& entry) { return log.own_ids.count(entry.id) != 0; });
    std::erase_if(log.entries, [&](const LogEntry& entry) { return log_entry_with_id(read.entries, entry.id) != nullptr; });
    std::vector<LogEntry> merged = std::move(read.entries);
    merged.insert(merged.end(), std::make_move_iterator(log.entries.begin()),
                  std::make_move_iterator(log.entries.end()));
    std::stable_sort(merged.begin(), merged.end(), [](const LogEntry& a, const LogEntry& b) { return a.id < b.id; });
    log.entries = std::move(merged);
    log.file_entries = count_read;
    log.file_size = read.size;
    log.file_time = read.time;
    log_rebuild_index(log);
    log_count_trim(log);
    return ids_of(log.entries) != before || !same_unreadable;
}

// The whole file from memory, with the lines of the file that give no entry back in their places.
// An id that the file (as read under the lock) already holds keeps the file's line: when this
// process could not save an entry, another may since have written the same id, and that entry
// must not be lost. The entries the size trim took stay in memory when nothing is written.
Result<void> rewrite_file(ActionLog& log, const std::string& path, const std::vector<LogEntry>& on_disk) {
    std::vector<LogEntry> untrimmed = log.entries;
    const size_t dropped = log_size_trim(log);
    std::vector<LogEntry> lines;
    lines.reserve(log.entries.size());
    for (const LogEntry& entry : log.entries) {
        const LogEntry* saved = log_entry_with_id(on_disk, entry.id);
        lines.push_back(saved ? *saved : entry);
    }
    Result<void> written = write_file_within(path, log_file_text(lines, log.unreadable_lines), largest_log_to_read,
                                             too_large_way_out);
    if (written) {
        log.file_entries = log.entries.size();
        log.dropped_for_size += dropped;
    } else {
        log.entries = std::move(untrimmed);
    }
    return written;
}

}  // namespace

std::string data_file_failure(const std::string& path, const Error& error) {
    if (path_kind(path) == PathKind::Folder)
        return fmt::format("{} is a folder, where Varnoke keeps a file of that name.", path);
    return error.message;
}

namespace {

// Whether a file stands where a folder on path's way should be (the data folder is a file): the
// log is then not missing but cannot be read.
bool file_on_the_way(const std::string& path) {
    for (std::string at = parent_folder(path); !at.empty(); at = parent_folder(at)) {
        if (const PathKind kind = path_kind(at); kind != PathKind::Missing) return kind == PathKind::File;
    }
    return false;
}

}  // namespace

std::optional<LogReadAhead> log_read_ahead(const ActionLog& log) {
    if (!log.path) return std::nullopt;
    Result<std::string> bytes = read_file_at_most(*log.path, largest_log_to_read);
    if (!bytes) return std::nullopt;
    LogText text = read_log_text(*bytes);
    return LogReadAhead{std::move(*bytes), std::move(text)};
}

ActionLog load_action_log(const std::string& path) {
    ActionLog log;
    log.path = path;
    if (Result<FileRead> read = read_log_file(path)) {
        log.entries = std::move(read->entries);
        log.unreadable_lines = std::move(read->unreadable);
        log.file_entries = log.entries.size();
        log.file_size = read->size;
        log.file_time = read->time;
    } else if (path_kind(path) != PathKind::Missing || file_on_the_way(path)) {
        log.read_error = data_file_failure(path, read.error());
    }
    log_rebuild_index(log);
    log_count_trim(log);
    return log;
}

bool log_reload(ActionLog& log) {
    if (!log.path) return false;
    const Result<FileStamp> stamp = file_stamp(*log.path);
    if (!stamp) return false;
    if (log.file_size == stamp->size && log.file_time == stamp->modified) return false;
    Result<FileRead> read = read_log_file(*log.path);
    const std::string was = std::move(log.read_error);
    log.read_error = read ? std::string() : data_file_failure(*log.path, read.error());
    if (!read) return log.read_error != was;
    return merge_file(log, std::move(*read)) || !was.empty();
}

uint64_t log_current_id(const ActionLog& log, uint64_t id) {
    const auto it = log.renumbered.find(id);
    return it != log.renumbered.end() ? it->second : id;
}

namespace {

// The lock file at lock_path of the log file at path, tried every 20 ms while wait says so; the
// last try's error when none took it. Neither system offers a lock open that waits with a time
// limit (a held Windows lock file is a sharing violation; flock waits without one), hence the tries.
Result<FileLock> take_log_lock(const std::string& lock_path, const std::string& path, const LogLockWait& wait) {
    const auto stamp_now = [&]() -> std::optional<FileStamp> {
        Result<FileStamp> stamp = file_stamp(path);
        return stamp ? std::optional<FileStamp>(*stamp) : std::nullopt;
    };
    const auto start = std::chrono::steady_clock::now();
    auto changed = start;
    std::optional<std::chrono::steady_clock::time_point> refused_since;
    std::optional<FileStamp> seen = stamp_now();
    Result<FileLock> lock = try_lock_file(lock_path);
    while (!lock) {
        const auto now = std::chrono::steady_clock::now();
        if (std::optional<FileStamp> stamp = stamp_now(); stamp != seen) {
            seen = stamp;
            changed = now;
        }
        if (held_by_another(lock.error())) refused_since.reset();
        else if (!refused_since) refused_since = now;
        const auto since = [&](auto then) { return std::chrono::duration_cast<milliseconds>(now - then); };
        if (!log_lock_wait_goes_on(wait, since(start), since(changed),
                                   refused_since ? std::optional<milliseconds>(since(*refused_since)) : std::nullopt))
            break;
        std::this_thread::sleep_for(lock_retry_wait);
        lock = try_lock_file(lock_path);
    }
    return lock;
}

// Writes the entries kept in memory and, when there is one, the new entry; the new entry's id,
// 0 without one.
uint64_t save_with(ActionLog& log, std::optional<LogEntry> entry, LogLockWait wait,
                   std::optional<LogReadAhead> ahead) {
    // 0 when no id is left: the entry is not kept.
    const auto add = [&]() -> uint64_t {
        if (!entry) return 0;
        const std::optional<uint64_t> next = next_line_id(last_log_id(log.entries, log.unreadable_lines));
        if (!next) {
            log.not_saved = true;
            log.save_error = "The log already holds the largest id an entry can have.";
            return 0;
        }
        const uint64_t id = *next;
        entry->id = id;
        if (entry->undoes != 0) log.undone_by[entry->undoes] = id;
        log.own_ids.insert(id);
        log.entries.push_back(std::move(*entry));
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
        return keep_unsaved(made.error().message);
    }
    const std::string lock_path = sibling_with_extension(path, ".lock");
    const Result<FileLock> lock = take_log_lock(lock_path, path, wait);
    if (!lock) {
        log_reload(log);
        return keep_unsaved(data_file_failure(lock_path, lock.error()));
    }

    // Under the lock the file is always read again: a size and time that look unchanged can
    // hide a rewrite (coarse file times), and the new id must follow every id in the file.
    put_back_left_sibling(path);
    const bool exists = file_stamp(path).ok();
    std::optional<FileRead> read;
    if (exists) {
        Result<FileRead> file = read_log_file(path, std::move(ahead));
        // A file that exists but cannot be read is never written blind.
        if (!file) return keep_unsaved(data_file_failure(path, file.error()));
        read = std::move(*file);
    }

    // The entries kept in memory and the new one each need an id after every id in memory and
    // in the file; when they do not all fit, nothing moves and the new entry is not kept.
    const uint64_t file_largest = read ? last_log_id(read->entries, read->unreadable) : 0;
    const uint64_t memory_largest = log.entries.empty() ? 0 : log.entries.back().id;
    if (largest_line_id - std::max(file_largest, memory_largest) < log.unsaved_ids.size() + (entry ? 1 : 0)) {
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
        // A damaged line's id is taken too: a second line of it would make undoing it ambiguous.
        highest = std::max(highest, last_log_id(log.entries, log.unreadable_lines));
    } else {
        // A file deleted meanwhile took its unreadable lines with it.
        log.unreadable_lines.clear();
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
    if (entry) follow(entry->undoes);
    log_rebuild_index(log);
    std::vector<uint64_t> to_write;
    for (const auto& [old_id, new_id] : moved) to_write.push_back(new_id);
    const uint64_t id = add();
    if (entry) to_write.push_back(id);

    Result<void> written = Error{};
    const Result<FileStamp> stamp = file_stamp(path);
    std::string lines;
    for (const uint64_t new_id : to_write)
        if (const LogEntry* added = log_entry_with_id(log.entries, new_id)) lines += write_log_line(*added) + "\n";
    // The line end an unfinished last line gets counts too.
    const bool append = stamp && log.file_entries + to_write.size() <= most_entries_to_append + 1 &&
                        stamp->size <= largest_file_to_append &&
                        stamp->size + lines.size() + 1 <= largest_log_to_read;
    if (append) {
        written = append_to_file(path, lines);
        if (written) log.file_entries += to_write.size();
    } else {
        written = rewrite_file(log, path, on_disk);
    }
    log.not_saved = !written;
    if (!written) log.save_error = data_file_failure(path, written.error());
    if (!written)
        for (const uint64_t new_id : to_write) log.unsaved_ids.insert(new_id);
    const Result<FileStamp> after = file_stamp(path);
    log.file_size = after ? std::optional<uint64_t>(after->size) : std::nullopt;
    log.file_time = after ? std::optional<uint64_t>(after->modified) : std::nullopt;
    return id;
}

}  // namespace

bool log_lock_wait_goes_on(const LogLockWait& wait, milliseconds waited, milliseconds unchanged,
                           std::optional<milliseconds> refused) {
    if (waited >= milliseconds(wait.most_ms)) return false;
    if (refused) return *refused < std::min(lock_failure_retries, milliseconds(wait.still_ms));
    return unchanged < milliseconds(wait.still_ms);
}

uint64_t log_append(ActionLog& log, LogEntry entry, std::optional<LogReadAhead> ahead) {
    return save_with(log, std::move(entry), log.lock_wait, std::move(ahead));
}

bool log_save_unsaved(ActionLog& log, LogLockWait wait) {
    if (log.unsaved_ids.empty()) return true;
    save_with(log, std::nullopt, wait, std::nullopt);
    return log.unsaved_ids.empty();
}
