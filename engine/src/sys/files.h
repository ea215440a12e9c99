#pragma once
// The program's text files: read while other copies of the program may replace them, rewritten
// whole through a ".tmp" sibling of the writer's own and a rename, appended to under a lock file.
//
// Other programs of the user may write in the program's folders, so nothing here goes through a
// link: a file whose name is a symbolic link, a junction or another reparse point, or that has a
// second name (a hard link), and a file in a folder whose own name is such a link, is refused as
// a file that cannot be read. It is not read, written through, replaced or deleted. Under the
// data folder held for the run (sys/held_data_folder.h) so is a file with such a link anywhere on its
// way, or in the data folder's own place, and each file is checked by its handle (Windows) or
// reached from the held folder (Linux).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sys/reparse.h"

// path with the extension of its last name (from its last dot) replaced by extension, which
// includes its dot: "actions.log" with ".tmp" gives "actions.tmp". A name without an extension
// (".profile" has none), or one that already has this extension, gets it appended, so the
// sibling is never the file itself.
std::string sibling_with_extension(std::string_view path, std::string_view extension);

// The waits between tries of a rename that another program refuses for a moment (an antivirus
// scanner or the search indexer reading the new file): growing, about a second in all.
inline constexpr uint32_t rename_retry_waits_ms[] = {10, 20, 40, 80, 160, 250, 250, 250};

// What stands at a rename's target name.
enum class RenameTarget : uint8_t { Absent, File, Folder };
// The next step after try number `tries` (from 1) of a rename was refused with Windows' error
// code: access denied (5) or a sharing violation (32), which a scanner or indexer holding either
// file gives for a moment, waits rename_retry_waits_ms[tries - 1] and tries again, whatever
// stands at the target but a folder; once the waits are used up, a file target is replaced
// (ReplaceFileW, which takes a target another program has open); anything else fails.
enum class RefusedRename : uint8_t { Wait, Replace, Fail };
RefusedRename after_refused_rename(uint32_t error, RenameTarget target, size_t tries);

// Renames the file from to the name to, replacing a file there, tried again while another
// program refuses it for a moment (after_refused_rename). wait(ms) waits between tries (none:
// the thread sleeps). Every rename of the program's own files goes through it.
Result<void> rename_over(const std::string& from, const std::string& to,
                         const std::function<void(uint32_t ms)>& wait = {});

// Whether the folder that holds path is itself a link or junction (read without following it).
bool in_linked_folder(const std::string& path);

// Writes bytes to a ".tmp" sibling of path made for this write alone, flushes it to disk and
// renames it over path. On failure the old file is left byte for byte as it was and the sibling
// is removed; a running writer's sibling is never touched, so two writers of one file at once
// each put a whole file in place, the later one staying. Siblings of this file left by writers
// that are gone are removed first. A path that is not a plain file is never replaced.
Result<void> write_file_atomically(const std::string& path, std::string_view bytes);
// As write_file_atomically, for a file that the program reads only up to largest bytes: a
// longer text is not written, since no later read could take it; the error says so, with the
// sizes told apart (format_bytes_apart), and ends with way_out when the caller gives one.
Result<void> write_file_within(const std::string& path, std::string_view bytes, uint64_t largest,
                               std::string_view way_out = {});
// What a write asks just before its sibling goes in place of the file: whether the file at the
// path given is still the one the text was made for. withdrawn is set when it said no.
struct BeforeRename {
    std::function<bool(const std::string& path)> still_current;
    bool withdrawn = false;
};
// As write_file_atomically, asking check once the sibling is written and on disk, just before it
// goes in place: when that says no, the sibling is removed, path is left as it is and
// check.withdrawn is set (a success). On Linux the sibling is swapped with the file, and the file
// taken out is asked about too: one that another writer put in place or wrote into between the
// check and the swap goes back in place (withdrawn). Windows has no such swap: a writer there can
// still come between the check and the rename.
Result<void> write_file_atomically_checked(const std::string& path, std::string_view bytes, BeforeRename& check);
// The sibling of one such write: path's extension replaced by ".{process}-{sequence}.tmp"
// ("seen.txt" gives "seen.4120-0.tmp"), sequence counting this process's writes.
std::string writer_sibling_name(std::string_view path, uint32_t process, uint64_t sequence);

// As write_file_atomically, through a sibling made for this write alone:
// "{path}.{process}-{n}.tmp" with the first n from 0 whose file does not exist yet, created
// exclusively. For files in folders the user chooses, where a ".tmp" sibling may be a file of
// the user's: links there are the user's own and are followed. Siblings of this name left by
// writers that are gone are removed first.
Result<void> write_file_through_new_sibling(const std::string& path, std::string_view bytes);
// As write_file_through_new_sibling, for a copy with administrator rights beside the user's own
// (a split token; otherwise it is that call): the folder is held and refused when a link, the
// file at path, when there is one, is refused when a link or of several names, and the user's
// own rights must reach it as its own security says (the file's when it exists, else the
// folder's), read at this moment from the opened objects; the new sibling is checked to lie in
// the held folder and renamed over path through that folder's handle (Windows; elsewhere the
// call above).
Result<void> write_file_within_user_rights(const std::string& path, std::string_view bytes);
// The name of that sibling at one attempt for this process, and how many names are tried.
std::string new_sibling_name(std::string_view path, int attempt);
constexpr int new_sibling_attempts = 100;

// The writer of a sibling named "{stem}.{process}-{n}.tmp" (either kind above): the stem, which
// is the file's name without its extension for write_file_atomically's siblings and the whole
// name for write_file_through_new_sibling's, and the writer's process id. None for other names.
struct SiblingWriter {
    std::string_view stem;
    uint32_t process = 0;
};
std::optional<SiblingWriter> sibling_writer(std::string_view name);

// What is known now of the process with a sibling's id.
struct WriterReading {
    bool runs = true;                // false: no process has that id, or it has ended
    std::optional<uint64_t> started;  // its creation time (a Windows file time), when it could be read
};
WriterReading read_writer(uint32_t process);
// Whether a sibling last written at modified (a Windows file time) belongs to a writer that is
// gone: no process has its id, or the process with that id started after the sibling was
// written. Start times read on Linux are only good to about a second, so a process counts as
// later only when it started more than two seconds after.
bool writer_gone(const WriterReading& writer, uint64_t modified);

// Deletes the siblings in folder whose writers are gone (every stem when stem is empty); never
// this process's own, never one whose writer still runs, never anything but a plain file, and
// never one that may hold the only copy of its file: while no file of its stem is in the folder
// it stays for put_back_left_sibling. The program calls it at start on its folders.
void remove_stale_siblings(const std::string& folder, std::string_view stem = {});

// A sibling found in a file's folder, as sibling_to_put_back weighs it.
struct LeftSibling {
    std::string name;
    uint64_t modified = 0;  // a Windows file time
    bool writer_gone = false;
};
// The sibling that puts back the missing file file_name: the newest of its siblings (either
// kind above) whose writer is gone. Windows' ReplaceFileW can take the old file away and then
// fail to move the new one in, leaving the text only in the sibling. None when none is left.
std::optional<std::string> sibling_to_put_back(std::string_view file_name, const std::vector<LeftSibling>& siblings);

// When path is missing, renames the sibling that sibling_to_put_back picks into its place.
// read_file_if_present calls it, so that every load of a file puts it back first.
void put_back_left_sibling(const std::string& path);

// The whole file, opened so that other processes may write, delete or rename over it meanwhile.
Result<std::string> read_file_shared(const std::string& path);

// What read_file_within_bound found: the bytes, or the size of a file that holds more than the
// bound (by its size once open, or by what reading it gave), without them.
struct BoundedRead {
    std::string bytes;
    std::optional<uint64_t> larger;
};
// As read_file_shared, reading no further once the file is found larger than largest bytes.
Result<BoundedRead> read_file_within_bound(const std::string& path, uint64_t largest);

// As read_file_shared, for a file of at most largest bytes. A larger one is not read (one that
// grew past it while read is dropped): the error says so as write_file_within does, and the
// file counts as unreadable.
Result<std::string> read_file_at_most(const std::string& path, uint64_t largest, std::string_view way_out = {});

// As read_file_at_most, with none for a file that does not exist; the error when it exists but
// cannot be read, so that the caller leaves it alone rather than overwrite what it never saw.
Result<std::optional<std::string>> read_file_if_present(const std::string& path,
                                                        uint64_t largest = UINT64_MAX);

// Appends text to the end of an existing file (never creating it), in one write. When the file
// is not empty and its last byte is not LF, an LF goes first, so that an unfinished last line
// stays a line of its own. The text is flushed to the disk before this returns. A write or flush
// that fails part-way (a full disk, the file-size limit) is cut back, leaving the file exactly as
// it was. The caller holds the file's lock: the end is taken as it was at the start.
Result<void> append_to_file(const std::string& path, std::string_view text);

// A file's size and last-write time (a Windows file time), read without opening it. A link is
// not followed: its own stamp is given.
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
// Deletes a file; success when it was deleted or did not exist. A name that is not a plain file
// is left and fails.
Result<void> remove_file(const std::string& path);

// An exclusive lock file, held while this object lives. On release the file is deleted only while
// its name still leads to the plain file held (Windows: only the file this process made).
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
// waiting, when another holder has it or when the name is not a plain file.
Result<FileLock> try_lock_file(const std::string& path);

// Whether try_lock_file failed because another holder has the lock (not for want of rights,
// room or a plain file).
bool held_by_another(const Error& error);

// Why a save could not take the lock file at lock_path, as a clause for "Could not save {}: ...":
// another copy saving the file when one holds the lock, else the lock's own reason (a folder in
// its place, the system's words for a folder that takes no file).
std::string lock_refusal_reason(const std::string& lock_path, const Error& error);

// Tries the lock file up to attempts times, sleeping wait after each failed try; the last
// try's error when none took it. Neither system offers a lock open that waits with a time limit
// (a held Windows lock file is a sharing violation; flock waits without one), hence the tries.
Result<FileLock> take_lock_file(const std::string& path, int attempts, std::chrono::milliseconds wait);

// A file that more than one copy of the program rewrites whole (settings.txt, seen.txt): its
// lock file (path with ".lock") taken, tried for about a second, and its text read afresh under
// it, so that a save merges what another copy wrote since its own read.
struct FreshRead {
    FileLock lock;                    // held until the rewrite is done
    std::optional<std::string> text;  // the file now; none when it is missing or unread
    std::optional<Error> unread;      // why a file that is there (of at most largest bytes) could not be read
};
// Fails when another copy holds the lock, after lock_attempts tries 50 ms apart (about a second
// by default). A file that could not be read is left as it is by the caller.
Result<FreshRead> read_under_lock(const std::string& path, uint64_t largest, int lock_attempts = 20);

// Tests stand in for a full disk with this: once set, the writes of this process's file layer
// (rewrites and appends, here and in sys/folders.h) find room for that many more bytes in all,
// then fail as on a full disk. None lifts the limit.
void set_disk_room_for_tests(std::optional<uint64_t> bytes);
// Tests stand in for a disk that says it is full only when a file is closed (a network share
// does): once set, the next close after an append on Linux fails as on a full disk.
void set_close_failure_for_tests();
// Whether this close is the one that fails; true once per set_close_failure_for_tests.
bool close_fails_for_tests();
// How much of a write of wanted bytes the disk takes now: all of it unless a test's room runs
// short; 0 when the room is gone. Counts the bytes it grants off that room.
size_t disk_room_for(size_t wanted);
