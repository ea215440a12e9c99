#include "sys/folders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <optional>

#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folder_list.h"
#include "sys/held_data_folder.h"
#include "sys/reparse.h"

namespace {

Error errno_error(std::string_view message) {
    const auto code = static_cast<uint32_t>(errno);
    return Error{with_system_reason(message, code), code};
}

// The folder that holds path, for calls relative to it: opened from the held data folder without
// following a link when path lies under it, else the current folder with path as it is.
struct FileAt {
    int folder = AT_FDCWD;
    std::string name;
    FileAt() = default;
    FileAt(const FileAt&) = delete;
    FileAt& operator=(const FileAt&) = delete;
    ~FileAt() {
        if (folder >= 0) ::close(folder);
    }
};

// False with errno set when the folder under the held data folder cannot be opened.
bool open_file_at(const std::string& path, FileAt& at) {
    at.name = path;
    const std::optional<int> held = open_held_data_folder_part(parent_folder(path), false);
    if (!held) return true;
    if (*held < 0) return false;
    at.folder = *held;
    at.name = path.substr(path.find_last_of('/') + 1);
    return true;
}

}  // namespace

Result<void> delete_file(const std::string& path) {
    if (in_linked_folder(path))
        return Error{fmt::format("Could not delete {}: its folder is a link.", path), static_cast<uint32_t>(ELOOP)};
    FileAt at;
    if (!open_file_at(path, at) || ::unlinkat(at.folder, at.name.c_str(), 0) != 0)
        return errno_error(fmt::format("Could not delete {}.", path));
    return {};
}

Result<void> remove_empty_folder(const std::string& folder) {
    if (::rmdir(folder.c_str()) != 0) return errno_error(fmt::format("Could not delete the folder {}.", folder));
    return {};
}

Result<void> append_creating(const std::string& path, std::string_view bytes, AppendTo to) {
    // Never through a link, in the file's place or the folder's.
    if (in_linked_folder(path))
        return Error{fmt::format("Could not open {} to add to it: its folder is a link.", path),
                     static_cast<uint32_t>(ELOOP)};
    FileAt at;
    if (!open_file_at(path, at)) return errno_error(fmt::format("Could not open {} to add to it.", path));
    int fd = -1;
    if (to != AppendTo::existing_file)
        fd = ::openat(at.folder, at.name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    const bool created = fd >= 0;
    if (!created && (to == AppendTo::existing_file || (to == AppendTo::any_file && errno == EEXIST)))
        fd = ::openat(at.folder, at.name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno_error(fmt::format("Could not open {} to add to it.", path));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Error error = errno_error(fmt::format("Could not read {}.", path));
        ::close(fd);
        return error;
    }
    if (!plain_file(NameReading{S_ISREG(st.st_mode) ? 0u : file_attribute_device, static_cast<uint32_t>(st.st_nlink)})) {
        ::close(fd);
        return Error{fmt::format("Could not open {} to add to it: it is a link or not a plain file.", path),
                     static_cast<uint32_t>(ELOOP)};
    }
    // A write that breaks off (a full disk) is taken back whole: the file is cut to its old
    // length through a descriptor of the file written (its name may lead elsewhere by now), or
    // removed from the held folder when this call made it.
    const auto undo = [&](Error error, int written) {
        const bool undone = created ? ::unlinkat(at.folder, at.name.c_str(), 0) == 0
                                    : written >= 0 && ::ftruncate(written, st.st_size) == 0;
        if (!undone) error.message += " Part of the bytes may have stayed in it.";
        return error;
    };
    while (!bytes.empty()) {
        const size_t room = disk_room_for(bytes.size());
        const ssize_t n = room == 0 ? 0 : ::write(fd, bytes.data(), room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            Error error = undo(errno_error(fmt::format("Could not add to {}.", path)), fd);
            ::close(fd);
            return error;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // A close that fails is the last word of a write: the cut goes through a second descriptor.
    const int same = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool close_failed = ::close(fd) != 0;
    if (!close_failed && close_fails_for_tests()) {
        close_failed = true;
        errno = ENOSPC;
    }
    if (close_failed) {
        Error error = undo(errno_error(fmt::format("Could not add to {}.", path)), same);
        if (same >= 0) ::close(same);
        return error;
    }
    if (same >= 0) ::close(same);
    return {};
}

Result<void> remove_folder_tree(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return errno_error(fmt::format("Could not read {}.", folder));
    }
    // A symbolic link is removed itself, whatever it points at.
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(folder.c_str()) != 0) return errno_error(fmt::format("Could not delete {}.", folder));
        return {};
    }
    Result<std::vector<FolderEntry>> entries = list_folder(folder);
    if (!entries) return entries.error();
    std::optional<Error> first_failure;
    for (const FolderEntry& entry : *entries) {
        Result<void> removed = remove_folder_tree(join_path(folder, entry.name));
        if (!removed && !first_failure) first_failure = removed.error();
    }
    if (first_failure) return *first_failure;
    if (::rmdir(folder.c_str()) != 0) return errno_error(fmt::format("Could not delete {}.", folder));
    return {};
}

Result<void> create_private_folder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return errno_error(fmt::format("Could not make the folder {}.", folder));
    return {};
}

std::optional<std::string> private_folder_security() { return std::nullopt; }

Result<void> create_administrators_folder(const std::string& folder) { return create_private_folder(folder); }

Result<void> remove_file_and_folder(const std::string& folder, std::string_view name) {
    {
        Result<HeldFolder> held = HeldFolder::hold(folder);
        if (!held) {
            if (held.error().code == ENOENT) return {};
            return held.error();
        }
        if (::unlinkat(static_cast<int>(held->handle()), std::string(name).c_str(), 0) != 0 && errno != ENOENT)
            return errno_error(fmt::format("Could not delete {}.", join_path(folder, name)));
    }
    if (::rmdir(folder.c_str()) != 0) return errno_error(fmt::format("Could not delete {}.", folder));
    return {};
}
