#include "sys/files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/sizes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/folder_list.h"
#include "sys/reparse.h"
#include "sys/system.h"

std::string sibling_with_extension(std::string_view path, std::string_view extension) {
    const size_t cut = path.find_last_of(path_separators());
    const size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    const size_t dot = path.rfind('.');
    std::string sibling(path);
    if (dot != std::string_view::npos && dot > name_start && !ascii_iequals(path.substr(dot), extension)) {
        sibling.resize(dot);
    }
    return sibling + std::string(extension);
}

RefusedRename after_refused_rename(uint32_t error, RenameTarget target, size_t tries) {
    constexpr uint32_t access_denied = 5;
    constexpr uint32_t sharing_violation = 32;
    if ((error != access_denied && error != sharing_violation) || target == RenameTarget::Folder)
        return RefusedRename::Fail;
    if (tries <= std::size(rename_retry_waits_ms)) return RefusedRename::Wait;
    return target == RenameTarget::File ? RefusedRename::Replace : RefusedRename::Fail;
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

std::string new_sibling_name(std::string_view path, int attempt) {
    return fmt::format("{}.{}-{}.tmp", path, current_process_id(), attempt);
}

std::optional<SiblingWriter> sibling_writer(std::string_view name) {
    constexpr std::string_view tail = ".tmp";
    if (!name.ends_with(tail)) return std::nullopt;
    name.remove_suffix(tail.size());
    const size_t dash = name.rfind('-');
    const size_t dot = name.rfind('.', dash == std::string_view::npos ? 0 : dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view process = name.substr(dot + 1, dash - dot - 1);
    const std::string_view sequence = name.substr(dash + 1);
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(process) || !digits(sequence)) return std::nullopt;
    const std::optional<uint32_t> id = parse_whole_number<uint32_t>(process);
    if (!id) return std::nullopt;
    return SiblingWriter{name.substr(0, dot), *id};
}

bool writer_gone(const WriterReading& writer, uint64_t modified) {
    constexpr uint64_t start_time_slack = 2 * 10'000'000ULL;  // two seconds in file-time units
    if (!writer.runs) return true;
    return writer.started && *writer.started > modified && *writer.started - modified > start_time_slack;
}

namespace {

// The name of a file without its extension (from its last dot; a leading dot is no extension).
std::string_view name_stem(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether a file that a sibling of stem may be the text of is in the folder: one named stem
// itself (new_sibling_name's kind) or stem with an extension (writer_sibling_name's). A lock
// file ("actions.lock" beside "actions.log") holds no text, so it never counts as the file.
bool file_of_stem_present(const std::vector<FolderEntry>& entries, std::string_view stem) {
    return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
        if (!entry.valid_name || entry.is_folder || sibling_writer(entry.name)) return false;
        if (entry.name == stem) return true;
        const std::string_view name = entry.name;
        return name_stem(name) == stem && !ascii_iequals(name.substr(stem.size()), ".lock");
    });
}

}  // namespace

void remove_stale_siblings(const std::string& folder, std::string_view stem) {
    const Result<std::vector<FolderEntry>> entries = list_folder_names(folder);
    if (!entries) return;
    const uint32_t own = current_process_id();
    for (const FolderEntry& entry : *entries) {
        const std::optional<SiblingWriter> writer = entry.valid_name ? sibling_writer(entry.name) : std::nullopt;
        if (!writer || writer->process == own || entry.is_folder) continue;
        if (!stem.empty() && writer->stem != stem) continue;
        if (!file_of_stem_present(*entries, writer->stem)) continue;
        const std::string path = join_path(folder, entry.name);
        // The stamp first: a writer that starts after this reading cannot have written it.
        const Result<FileStamp> stamp = file_stamp(path);
        if (!stamp || !writer_gone(read_writer(writer->process), stamp->modified)) continue;
        (void)remove_file(path);
    }
}

std::optional<std::string> sibling_to_put_back(std::string_view file_name, const std::vector<LeftSibling>& siblings) {
    const LeftSibling* newest = nullptr;
    for (const LeftSibling& sibling : siblings) {
        const std::optional<SiblingWriter> writer = sibling_writer(sibling.name);
        if (!writer || !sibling.writer_gone) continue;
        if (writer->stem != file_name && writer->stem != name_stem(file_name)) continue;
        if (!newest || sibling.modified > newest->modified) newest = &sibling;
    }
    if (!newest) return std::nullopt;
    return newest->name;
}

void put_back_left_sibling(const std::string& path) {
    // Nothing is renamed through a link.
    if (path_kind(path) != PathKind::Missing || in_linked_folder(path)) return;
    const std::string folder = parent_folder(path);
    const Result<std::vector<FolderEntry>> entries = list_folder_names(folder);
    if (!entries) return;
    const size_t cut = path.find_last_of(path_separators());
    const std::string_view file_name = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
    std::vector<LeftSibling> siblings;
    for (const FolderEntry& entry : *entries) {
        const std::optional<SiblingWriter> writer =
            entry.valid_name && !entry.is_folder ? sibling_writer(entry.name) : std::nullopt;
        if (!writer || writer->process == current_process_id()) continue;
        // The stamp first: a writer that starts after this reading cannot have written it.
        const Result<FileStamp> stamp = file_stamp(join_path(folder, entry.name));
        if (!stamp) continue;
        siblings.push_back({entry.name, stamp->modified, writer_gone(read_writer(writer->process), stamp->modified)});
    }
    if (const std::optional<std::string> chosen = sibling_to_put_back(file_name, siblings))
        (void)rename_over(join_path(folder, *chosen), path);
}

std::string writer_sibling_name(std::string_view path, uint32_t process, uint64_t sequence) {
    return sibling_with_extension(path, fmt::format(".{}-{}.tmp", process, sequence));
}

namespace {

// "It is left as it is.", then the way out when there is one.
std::string left_as_it_is(std::string_view way_out) {
    return way_out.empty() ? "It is left as it is." : fmt::format("It is left as it is. {}", way_out);
}

}  // namespace

Result<void> write_file_within(const std::string& path, std::string_view bytes, uint64_t largest,
                               std::string_view way_out) {
    if (bytes.size() > largest) {
        const auto [size, bound] = format_bytes_apart(bytes.size(), largest);
        return Error{fmt::format("Could not save {}: it would hold {}, more than the {} Varnoke reads of it. {}", path,
                                 size, bound, left_as_it_is(way_out)),
                     0};
    }
    return write_file_atomically(path, bytes);
}

Result<std::string> read_file_at_most(const std::string& path, uint64_t largest, std::string_view way_out) {
    const auto too_large = [&](uint64_t size) {
        const auto [held, bound] = format_bytes_apart(size, largest);
        return Error{fmt::format("Could not read {}: it holds {}, more than the {} Varnoke reads of such a file. {}",
                                 path, held, bound, left_as_it_is(way_out)),
                     0};
    };
    Result<BoundedRead> read = read_file_within_bound(path, largest);
    if (!read) return read.error();
    if (read->larger) return too_large(*read->larger);
    return std::move(read->bytes);
}

Result<std::optional<std::string>> read_file_if_present(const std::string& path, uint64_t largest) {
    put_back_left_sibling(path);
    Result<std::string> text = read_file_at_most(path, largest);
    if (text) return std::optional<std::string>(std::move(*text));
    // Missing by the read's own error, so that a file deleted meanwhile counts as missing and a
    // name that stat cannot follow (a link loop) does not: 2 is ENOENT and ERROR_FILE_NOT_FOUND,
    // 3 ERROR_PATH_NOT_FOUND (ESRCH, which opening a file never gives).
    if (text.error().code == 2 || text.error().code == 3) return std::optional<std::string>();
    return text.error();
}

std::string lock_refusal_reason(const std::string& lock_path, const Error& error) {
    if (held_by_another(error)) return "another copy of Varnoke is saving it";
    if (path_kind(lock_path) == PathKind::Folder)
        return fmt::format("its lock file {} is a folder, not a file", lock_path);
    std::string why = error.code != 0 ? system_error_text(error.code) : error.message;
    while (!why.empty() && (why.back() == '.' || why.back() == ' ' || why.back() == '\n' || why.back() == '\r'))
        why.pop_back();
    return fmt::format("its lock file {} could not be taken ({})", lock_path, why);
}

Result<FileLock> take_lock_file(const std::string& path, int attempts, std::chrono::milliseconds wait) {
    Result<FileLock> lock = try_lock_file(path);
    for (int attempt = 1; attempt < attempts && !lock; ++attempt) {
        std::this_thread::sleep_for(wait);
        lock = try_lock_file(path);
    }
    return lock;
}

namespace {

std::mutex disk_room_lock;
std::optional<uint64_t> disk_room;
std::atomic<bool> close_failure{false};

}  // namespace

void set_close_failure_for_tests() { close_failure = true; }

bool close_fails_for_tests() { return close_failure.exchange(false); }

void set_disk_room_for_tests(std::optional<uint64_t> bytes) {
    std::lock_guard hold(disk_room_lock);
    disk_room = bytes;
}

size_t disk_room_for(size_t wanted) {
    std::lock_guard hold(disk_room_lock);
    if (!disk_room) return wanted;
    const size_t granted = static_cast<size_t>(std::min<uint64_t>(*disk_room, wanted));
    *disk_room -= granted;
    return granted;
}

Result<FreshRead> read_under_lock(const std::string& path, uint64_t largest, int lock_attempts) {
    Result<FileLock> lock =
        take_lock_file(sibling_with_extension(path, ".lock"), lock_attempts, std::chrono::milliseconds(50));
    if (!lock) return lock.error();
    Result<std::optional<std::string>> now = read_file_if_present(path, largest);
    FreshRead fresh{std::move(*lock), std::nullopt, std::nullopt};
    if (now) fresh.text = std::move(*now);
    else fresh.unread = now.error();
    return fresh;
}
