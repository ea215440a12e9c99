#include "sys/files.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/held_data_folder.h"
#include "sys/reparse.h"
#include "sys/win.h"

#include <winternl.h>

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The error of the call that just failed: its sentence, then the system's reason and code.
template <class... Args>
Error file_error(fmt::format_string<Args...> text, Args&&... args) {
    const DWORD code = GetLastError();
    return Error{with_system_reason(fmt::format(text, std::forward<Args>(args)...), code), code};
}

// Fails with the last error set; a write the disk takes nothing of counts as a full disk.
bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(disk_room_for(std::min<size_t>(bytes.size(), 1u << 30)));
        DWORD written = 0;
        if (chunk != 0 && !WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Cuts the file back to size bytes.
bool cut_back(HANDLE file, uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Refusals of a name that is a link or not a plain file.
constexpr DWORD not_plain_code = ERROR_CANT_ACCESS_FILE;

Error link_error(std::string_view what, const std::string& path) {
    return Error{fmt::format("{} {}: it is a link or not a plain file, so Varnoke leaves it as it is.", what, path),
                 not_plain_code};
}

// Opens the name itself, never what a link or junction there points at, in a folder that is not
// one; keeps the handle only for a plain file. Otherwise empty, with the last error set.
UniqueHandle open_plain(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    if (in_linked_folder(path)) {
        SetLastError(not_plain_code);
        return UniqueHandle();
    }
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
    if (!file) return file;
    const DWORD opened = GetLastError();  // ERROR_ALREADY_EXISTS tells an existing file
    // A file made elsewhere goes as it closes: the only maker here asks for deletion on close.
    if (!handle_names_plain_file(file.get()) || !opened_in_place(file.get(), path)) {
        file.reset();
        SetLastError(not_plain_code);
        return file;
    }
    SetLastError(opened);
    return file;
}

// Whether path names something other than a plain file now; false when nothing is there.
bool name_taken_by_other_than_plain(const std::string& path) {
    const UniqueHandle file(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND && code != ERROR_SHARING_VIOLATION &&
               code != ERROR_ACCESS_DENIED;
    }
    return !handle_names_plain_file(file.get());
}

RenameTarget rename_target(const std::wstring& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return RenameTarget::Absent;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RenameTarget::Folder : RenameTarget::File;
}

// Renames temp over target. MoveFileExW refuses a target file that another process has open,
// even one that shares deleting (as the program's readers do); ReplaceFileW takes that case (it
// is kept away from folders: Wine's replaces one). Without
// a backup name, ReplaceFileW may fail after the target is gone (the two "unable to move the
// replacement" errors): the rename then completes the write, as nothing stands in its way.
//
// Another writer's rename of the same target, or a scanner that has opened either file,
// refuses a rename for a while: it is tried again for about a second before the replace, which
// is no step for writers at once (it moves the target aside first).
//
// A move waits until it is on disk (write-through), and a replaced file is flushed, so that a
// power cut cannot bring the old file back after the save was said to be done.
constexpr DWORD move_flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// Flushes the file at target, with its name, to disk. The replace is done whatever this gives:
// a program that holds the file without sharing writes keeps it from being flushed, not saved.
void flush_named(const std::wstring& target) {
    const UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) FlushFileBuffers(file.get());
}

bool replace_file(const std::wstring& temp, const std::wstring& target,
                  const std::function<void(uint32_t ms)>& wait = {}) {
    for (size_t tries = 1;; ++tries) {
        if (MoveFileExW(temp.c_str(), target.c_str(), move_flags)) return true;
        const DWORD refused = GetLastError();
        const RefusedRename next = after_refused_rename(refused, rename_target(target), tries);
        if (next == RefusedRename::Replace) break;
        if (next == RefusedRename::Fail) {
            SetLastError(refused);
            return false;
        }
        const uint32_t ms = rename_retry_waits_ms[tries - 1];
        if (wait) wait(ms);
        else Sleep(ms);
    }
    if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        flush_named(target);
        return true;
    }
    const DWORD failed = GetLastError();
    if (failed == ERROR_UNABLE_TO_MOVE_REPLACEMENT || failed == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return MoveFileExW(temp.c_str(), target.c_str(), move_flags);
    return false;
}

}  // namespace

Result<void> rename_over(const std::string& from, const std::string& to, const std::function<void(uint32_t ms)>& wait) {
    if (replace_file(to_wide(from), to_wide(to), wait)) return {};
    return Error{fmt::format("Could not rename {} to {}.", from, to), GetLastError()};
}

namespace {

// Writes bytes through the open file temp, flushes it and puts it in place of path; temp is
// removed on failure unless it holds the only copy of the text. A check that says no just
// before the replace removes temp and leaves path.
Result<void> finish_through(const std::string& path, const std::string& temp, UniqueHandle& file,
                            std::string_view bytes, bool plain_only, BeforeRename* check) {
    const std::wstring wide_temp = to_wide(temp);
    const std::wstring wide_path = to_wide(path);
    const bool had_old = GetFileAttributesW(wide_path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool written = write_all(file.get(), bytes) && FlushFileBuffers(file.get());
    if (!written) {
        Error error = file_error("Could not save {}: writing {} failed.", path, temp);
        if (had_old) error.message += " The old file is unchanged.";
        file.reset();
        DeleteFileW(wide_temp.c_str());
        return error;
    }
    file.reset();
    if (plain_only && name_taken_by_other_than_plain(path)) {
        DeleteFileW(wide_temp.c_str());
        return link_error("Could not save", path);
    }
    if (check && !check->still_current(path)) {
        check->withdrawn = true;
        DeleteFileW(wide_temp.c_str());
        return {};
    }
    if (!replace_file(wide_temp, wide_path)) {
        const DWORD code = GetLastError();
        // ReplaceFileW can fail after it took the old file away: the sibling then holds the only
        // copy of the text and must stay.
        if (had_old && GetFileAttributesW(wide_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return Error{fmt::format("Could not save {}: it could not be replaced. The new text is kept in {}.",
                                     path, temp),
                         code};
        }
        DeleteFileW(wide_temp.c_str());
        return Error{fmt::format("Could not save {}: it could not be replaced.{}", path,
                                 had_old ? " The old file is unchanged." : ""),
                     code};
    }
    return {};
}

}  // namespace

namespace {

// Writes through the first sibling name(attempt) that this call can create as a new file, so
// that the sibling is this write's alone; the siblings that writers now gone left go first.
// With plain_only, neither the folder nor the file is reached through a link.
template <class Name>
Result<void> write_through_own_sibling(const std::string& path, std::string_view bytes, Name name,
                                       std::string_view stem, bool plain_only, BeforeRename* check = nullptr) {
    if (plain_only && in_linked_folder(path)) return link_error("Could not save", parent_folder(path));
    remove_stale_siblings(parent_folder(path), stem);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = name(attempt);
        // CREATE_NEW fails on any name already there, a link included.
        UniqueHandle file(CreateFileW(to_wide(temp).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        // A folder swapped for a link after the check above put the new file elsewhere: it goes.
        if (file && !opened_in_place(file.get(), temp)) {
            delete_by_handle(file.get());
            return link_error("Could not save", path);
        }
        if (file) return finish_through(path, temp, file, bytes, plain_only, check);
        const DWORD refused = GetLastError();
        if ((refused != ERROR_FILE_EXISTS && refused != ERROR_ALREADY_EXISTS) || attempt + 1 == new_sibling_attempts)
            return file_error("Could not save {}: the file {} could not be made.", path, temp);
    }
}

// The stem that write_file_atomically's siblings of path carry.
std::string writer_stem(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    std::string name = writer_sibling_name(cut == std::string::npos ? path : path.substr(cut + 1), 0, 0);
    name.resize(name.size() - std::string_view(".0-0.tmp").size());
    return name;
}

std::atomic<uint64_t> write_sequence{0};

}  // namespace

bool in_linked_folder(const std::string& path) {
    std::string parent = parent_folder(path);
    if (parent.empty()) return false;
    if (parent.back() == ':') parent += '\\';  // "C:" alone names the drive's current folder
    return name_is_link(parent) || under_linked_data_folder(path) || link_below_data_folder(path);
}

Result<void> write_file_atomically(const std::string& path, std::string_view bytes) {
    const auto process = static_cast<uint32_t>(GetCurrentProcessId());
    return write_through_own_sibling(
        path, bytes, [&](int) { return writer_sibling_name(path, process, write_sequence++); }, writer_stem(path),
        true);
}

Result<void> write_file_atomically_checked(const std::string& path, std::string_view bytes, BeforeRename& check) {
    const auto process = static_cast<uint32_t>(GetCurrentProcessId());
    return write_through_own_sibling(
        path, bytes, [&](int) { return writer_sibling_name(path, process, write_sequence++); }, writer_stem(path),
        true, &check);
}

Result<void> write_file_through_new_sibling(const std::string& path, std::string_view bytes) {
    const size_t cut = path.find_last_of("\\/");
    return write_through_own_sibling(
        path, bytes, [&](int attempt) { return new_sibling_name(path, attempt); },
        cut == std::string::npos ? path : path.substr(cut + 1), false);
}

namespace {

using NtSetInformationFileFn = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(LONG);

// Renames the open file (opened with DELETE) to name in the folder of folder_handle, through
// that handle: no path is looked up again on the way. An existing file of that name is replaced.
// The native call takes the name as given; FILE_RENAME_INFORMATION has FILE_RENAME_INFO's layout.
bool rename_into(HANDLE file, HANDLE folder_handle, const std::string& name) {
    static const auto set = find_function<NtSetInformationFileFn>(L"ntdll.dll", "NtSetInformationFile");
    static const auto error_of = find_function<RtlNtStatusToDosErrorFn>(L"ntdll.dll", "RtlNtStatusToDosError");
    if (!set || !error_of) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const std::wstring wide = to_wide(name);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = folder_handle;
    info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, wide.data(), info->FileNameLength);
    IO_STATUS_BLOCK status{};
    const LONG result = set(file, &status, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    if (result >= 0) return true;
    SetLastError(error_of(result));
    return false;
}

// What the place reads as now, through the held folder and the file at name opened without
// following it; an error when the file is there but cannot be read.
Result<PlaceReading> read_place(HANDLE held, const std::string& path, const std::string& name) {
    PlaceReading place;
    place.user_may_add = user_may_on_handle(held, UserWrite::AddFile);
    const UniqueHandle existing(CreateFileW(to_wide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, share_all,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!existing) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return file_error("Could not save {}.", path);
        return place;
    }
    place.file = handle_name_reading(existing.get());
    place.file_in_folder = opened_in_folder(existing.get(), held, name);
    place.user_may_write = user_may_on_handle(existing.get(), UserWrite::WriteFile);
    return place;
}

}  // namespace

Result<void> write_file_within_user_rights(const std::string& path, std::string_view bytes) {
    if (admin_kind() != AdminKind::Split) return write_file_through_new_sibling(path, bytes);
    const std::string folder_path = parent_folder(path);
    const size_t cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // Held without delete sharing to the end, so that it is not renamed away meanwhile.
    Result<HeldFolder> folder = HeldFolder::hold(folder_path);
    if (!folder && folder.error().code == ERROR_CANT_ACCESS_FILE) return link_error("Could not save", path);
    if (!folder) return Error{fmt::format("Could not save {}: {}", path, folder.error().message), folder.error().code};
    const auto held = reinterpret_cast<HANDLE>(folder->handle());
    const Result<PlaceReading> place = read_place(held, path, name);
    if (!place) return place.error();
    const PlaceVerdict verdict = place_verdict(*place);
    if (verdict == PlaceVerdict::Link) return link_error("Could not save", path);
    if (verdict == PlaceVerdict::BeyondUser)
        return Error{fmt::format("Could not save {}: Varnoke runs as administrator, and your own rights cannot write "
                                 "there.",
                                 path),
                     ERROR_ACCESS_DENIED};
    remove_stale_siblings(folder_path, name);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = new_sibling_name(path, attempt);
        // CREATE_NEW fails on any name already there, a link included.
        UniqueHandle file(CreateFileW(to_wide(temp).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file) {
            const DWORD refused = GetLastError();
            if ((refused != ERROR_FILE_EXISTS && refused != ERROR_ALREADY_EXISTS) || attempt + 1 == new_sibling_attempts)
                return file_error("Could not save {}: the file {} could not be made.", path, temp);
            continue;
        }
        // A folder above swapped for a link after the hold put the new file elsewhere: it goes.
        if (!opened_in_folder(file.get(), held, temp.substr(cut == std::string::npos ? 0 : cut + 1))) {
            delete_by_handle(file.get());
            return link_error("Could not save", path);
        }
        if (!write_all(file.get(), bytes) || !FlushFileBuffers(file.get()) || !rename_into(file.get(), held, name)) {
            Error error = file_error("Could not save {}.", path);
            delete_by_handle(file.get());
            return error;
        }
        return {};
    }
}

Result<BoundedRead> read_file_within_bound(const std::string& path, uint64_t largest) {
    UniqueHandle file = open_plain(path, GENERIC_READ, share_all, OPEN_EXISTING);
    if (!file && GetLastError() == not_plain_code) return link_error("Could not open", path);
    if (!file) return file_error("Could not open {}.", path);
    // The size of the open file, 0 where it cannot be told (reading then tells).
    const auto size_now = [&file] {
        LARGE_INTEGER size{};
        return GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
    };
    if (largest < UINT64_MAX) {
        if (const uint64_t size = size_now(); size > largest) return BoundedRead{{}, size};
    }
    BoundedRead read;
    std::string& text = read.bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            return file_error("Could not read {}.", path);
        if (got == 0) break;
        text.append(buffer, got);
        // It grew while read: its size now, which is at least what was read.
        if (text.size() > largest) return BoundedRead{{}, std::max<uint64_t>(size_now(), text.size())};
    }
    return read;
}

Result<std::string> read_file_shared(const std::string& path) {
    Result<BoundedRead> read = read_file_within_bound(path, UINT64_MAX);
    if (!read) return read.error();
    return std::move(read->bytes);
}

Result<void> append_to_file(const std::string& path, std::string_view text) {
    // Writing rights, not appending ones alone: a write that breaks off must be cut back. The
    // caller's lock keeps other writers away, so the end found here stays the end.
    UniqueHandle file = open_plain(path, GENERIC_READ | GENERIC_WRITE, share_all, OPEN_EXISTING);
    if (!file && GetLastError() == not_plain_code) return link_error("Could not add to", path);
    if (!file) return file_error("Could not open {} to add to it.", path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return file_error("Could not read {}.", path);
    char last = '\n';
    if (size.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - 1;
        DWORD got = 0;
        if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !ReadFile(file.get(), &last, 1, &got, nullptr) ||
            got != 1)
            return file_error("Could not read {}.", path);
    }
    if (!SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN)) return file_error("Could not read {}.", path);
    std::string piece;
    if (last != '\n') piece += '\n';
    piece += text;
    // On the disk before it is said to be there: a line only in the cache would be lost with
    // the power.
    if (!write_all(file.get(), piece) || !FlushFileBuffers(file.get())) {
        Error error = file_error("Could not add to {}.", path);
        // What reached the file of a write that broke off is cut back: no half line stays.
        if (!cut_back(file.get(), static_cast<uint64_t>(size.QuadPart)))
            error.message += " Part of the text may have stayed in it.";
        return error;
    }
    return {};
}

Result<FileStamp> file_stamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data))
        return file_error("Could not read the size of {}.", path);
    return FileStamp{(static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime};
}

std::optional<uint64_t> file_created(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const uint64_t created =
        (static_cast<uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
    if (created == 0) return std::nullopt;
    return created;
}

PathKind path_kind(const std::string& path) {
    if (path.empty()) return PathKind::Missing;
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

Result<void> remove_file(const std::string& path) {
    // Deleted through the handle that was checked, so that no name is looked up again.
    if (in_linked_folder(path)) return link_error("Could not delete", path);
    const UniqueHandle file(CreateFileW(to_wide(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    if (!file && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) return {};
    if (!file) return file_error("Could not delete {}.", path);
    if (!handle_names_plain_file(file.get()) || !opened_in_place(file.get(), path)) return link_error("Could not delete", path);
    if (!delete_by_handle(file.get())) return file_error("Could not delete {}.", path);
    return {};
}

void FileLock::release() {
    if (handle_ == -1) return;
    // A file this process made was opened with FILE_FLAG_DELETE_ON_CLOSE: closing it deletes it.
    // One found in place is only held, and stays.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

Result<FileLock> try_lock_file(const std::string& path) {
    // Shared with nobody: a second opener gets a sharing violation until this handle closes.
    // CREATE_NEW makes a new plain file or fails on any name there, a link included; only such a
    // file is deleted on close.
    UniqueHandle file = open_plain(path, GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    if (!file && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS))
        file = open_plain(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file && GetLastError() == not_plain_code) return link_error("Could not take the lock file", path);
    // The sentence says why: no system reason follows it.
    if (!file && GetLastError() == ERROR_SHARING_VIOLATION)
        return Error{fmt::format("Could not take the lock file {}: another process holds it.", path),
                     ERROR_SHARING_VIOLATION};
    if (!file) return file_error("Could not take the lock file {}.", path);
    FileLock lock;
    lock.handle_ = reinterpret_cast<intptr_t>(file.release());
    lock.path_ = path;
    return lock;
}

bool held_by_another(const Error& error) { return error.code == ERROR_SHARING_VIOLATION; }

WriterReading read_writer(uint32_t process) {
    WriterReading reading;
    const UniqueHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle) {
        // No process has that id; any other refusal (access) leaves it running.
        if (GetLastError() == ERROR_INVALID_PARAMETER) reading.runs = false;
        return reading;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(handle.get(), &code) && code != STILL_ACTIVE) reading.runs = false;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(handle.get(), &created, &exited, &kernel, &user))
        reading.started = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return reading;
}
