#pragma once
// The program's text files: read while other copies of the program may replace them, rewritten
// whole through a ".tmp" sibling of the writer's own and a rename, appended to under a lock file.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// The folder part of path, without its trailing separator; empty when path has none.
std::string parent_folder(std::string_view path);

// path with the extension of its last name (from its last dot) replaced by extension, which
// includes its dot: "actions.log" with ".tmp" gives "actions.tmp". A name without an extension
// (".profile" has none), or one that already has this extension, gets it appended, so the
// sibling is never the file itself.
std::string sibling_with_extension(std::string_view path, std::string_view extension);

// Writes bytes to a ".tmp" sibling of path made for this write alone, flushes it to disk and
// renames it over path. On failure the old file is left byte for byte as it was and the sibling
// is removed; another writer's sibling is never touched, so two writers of one file at once each
// put a whole file in place, the later one staying.
Result<void> write_file_atomically(const std::string& path, std::string_view bytes);
// The sibling of one such write: path's extension replaced by ".{process}-{sequence}.tmp"
// ("seen.txt" gives "seen.4120-0.tmp"), sequence counting this process's writes.
std::string writer_sibling_name(std::string_view path, uint32_t process, uint64_t sequence);

// As write_file_atomically, through a sibling made for this write alone: "{path}.{n}.tmp" with
// the first n from 0 whose file does not exist yet, created exclusively. For files in folders
// the user chooses, where a ".tmp" sibling may be a file of the user's.
Result<void> write_file_through_new_sibling(const std::string& path, std::string_view bytes);
// The name of that sibling at one attempt, and how many names are tried.
std::string new_sibling_name(std::string_view path, int attempt);
constexpr int new_sibling_attempts = 100;

// The whole file, opened so that other processes may write, delete or rename over it meanwhile.
Result<std::string> read_file_shared(const std::string& path);

// As read_file_shared, with none for a file that does not exist; the error when it exists but
// cannot be read, so that the caller leaves it alone rather than overwrite what it never saw.
Result<std::optional<std::string>> read_file_if_present(const std::string& path);

// Appends text to the end of an existing file (never creating it), in one write. When the file
// is not empty and its last byte is not LF, an LF goes first, so that an unfinished last line
// stays a line of its own. A write that fails part-way (a full disk) is cut back, leaving the
// file exactly as it was. The caller holds the file's lock: the end is taken as it was at the start.
Result<void> append_to_file(const std::string& path, std::string_view text);

// A file's size and last-write time (a Windows file time), read without opening it.
struct FileStamp {
    uint64_t size = 0;
    uint64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
Result<FileStamp> file_stamp(const std::string& path);

// The creation time that the file system records for a file (a Windows file time); none when
// it cannot be read, is not recorded or is zero.
std::optional<uint64_t> file_created(const std::string& path);

// What a path names now.
enum class PathKind : uint8_t { Missing = 0, File = 1, Folder = 2 };
PathKind path_kind(const std::string& path);
// Deletes a file; success when it was deleted or did not exist.
Result<void> remove_file(const std::string& path);

// Creates the folder and any missing parents; success when it exists already.
Result<void> create_folders(const std::string& folder);

// An exclusive lock file, held while this object lives; the file is deleted on release.
class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool held() const { return handle_ != -1; }
    void release();

private:
    friend Result<FileLock> try_lock_file(const std::string& path);
    intptr_t handle_ = -1;  // a HANDLE on Windows, a descriptor elsewhere
    std::string path_;
};

// One attempt to take the lock file at path (created when missing). Fails at once, without
// waiting, when another holder has it.
Result<FileLock> try_lock_file(const std::string& path);

// Tries the lock file up to attempts times, sleeping wait after each failed try.
std::optional<FileLock> take_lock_file(const std::string& path, int attempts, std::chrono::milliseconds wait);

// Tests stand in for a full disk with this: once set, the writes of this process's file layer
// (rewrites and appends, here and in sys/folders.h) find room for that many more bytes in all,
// then fail as on a full disk. None lifts the limit.
void set_disk_room_for_tests(std::optional<uint64_t> bytes);
// How much of a write of wanted bytes the disk takes now: all of it unless a test's room runs
// short; 0 when the room is gone. Counts the bytes it grants off that room.
size_t disk_room_for(size_t wanted);
