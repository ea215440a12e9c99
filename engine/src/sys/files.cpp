#include "sys/files.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/unicode.h"
#include "sys/env.h"

std::string parent_folder(std::string_view path) {
    const size_t cut = path.find_last_of(path_separators());
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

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

std::string new_sibling_name(std::string_view path, int attempt) { return fmt::format("{}.{}.tmp", path, attempt); }

std::string writer_sibling_name(std::string_view path, uint32_t process, uint64_t sequence) {
    return sibling_with_extension(path, fmt::format(".{}-{}.tmp", process, sequence));
}

Result<std::optional<std::string>> read_file_if_present(const std::string& path) {
    Result<std::string> text = read_file_shared(path);
    if (text) return std::optional<std::string>(std::move(*text));
    // Missing by the read's own error, so that a file deleted meanwhile counts as missing and a
    // name that stat cannot follow (a link loop) does not: 2 is ENOENT and ERROR_FILE_NOT_FOUND,
    // 3 ERROR_PATH_NOT_FOUND (ESRCH, which opening a file never gives).
    if (text.error().code == 2 || text.error().code == 3) return std::optional<std::string>();
    return text.error();
}

std::optional<FileLock> take_lock_file(const std::string& path, int attempts, std::chrono::milliseconds wait) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Result<FileLock> lock = try_lock_file(path);
        if (lock) return std::move(*lock);
        std::this_thread::sleep_for(wait);
    }
    return std::nullopt;
}

namespace {

std::mutex disk_room_lock;
std::optional<uint64_t> disk_room;

}  // namespace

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
