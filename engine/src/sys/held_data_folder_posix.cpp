/*
 * Keeps the data folder open by descriptor, so that folders under it are reached one name at a
 * time from that descriptor, never through a link, even if the folder's name later leads
 * elsewhere. hold_data_folder makes and opens the folder, and hold_data_subfolder keeps single
 * names in it open. open_held_data_folder_part walks any path below it, and create_folders uses
 * that walk under the held folder and plain mkdir elsewhere. A folder found to be a link is
 * recorded as refused, and paths at or below it are then turned away. All state sits in one
 * process-wide struct behind its mutex, which each new hold or refusal empties first.
 */
#include "sys/held_data_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/error_text.h"

namespace {

// The held data folder: a descriptor that keeps leading to the folder opened, wherever its
// name then points.
struct HeldFolders {
    // Guards every field below; it is not recursive, so code holding it must not call a function
    // here that takes it again.
    std::mutex lock;
    std::string path;     // as the program names it
    bool refused = false;  // it is a link: nothing goes under it
    // The held folder's O_PATH descriptor, or -1 while nothing is held.
    int folder = -1;
    std::vector<int> subfolders;
};

HeldFolders& held_folders() {
    static HeldFolders folders;
    return folders;
}

bool is_link_at(int at, const char* name) {
    struct stat st {};
    return ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the folder name in at itself; -1 with errno ELOOP when it is a link.
int open_folder_at(int at, const char* name) {
    const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With O_NOFOLLOW a link as the last name fails with ENOTDIR or ELOOP; both become ELOOP only
    // when a link is really there, so a plain file keeps ENOTDIR.
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP) && is_link_at(at, name)) errno = ELOOP;
    return fd;
}

Error posix_error(std::string message) { return Error{std::move(message), static_cast<uint32_t>(errno)}; }

// The error of the folder making that just failed: its sentence, then the system's reason and code.
// A sentence that says the reason itself carries only the code.
template <class... Args>
Error making_error(fmt::format_string<Args...> text, Args&&... args) {
    // errno is read before formatting, so nothing done while building the message can replace the
    // code.
    const int code = errno;
    return Error{with_system_reason(fmt::format(text, std::forward<Args>(args)...), static_cast<uint32_t>(code)),
                 static_cast<uint32_t>(code)};
}

}  // namespace

Result<void> hold_data_folder(const std::string& folder) {
    release_data_folder();
    HeldFolders& held = held_folders();
    // Records the folder as refused, so later folder making at or below it fails.
    const auto refuse = [&] {
        std::lock_guard hold(held.lock);
        held.path = folder;
        held.refused = true;
        return Error{linked_data_folder_sentence(folder), static_cast<uint32_t>(ELOOP)};
    };
    // A link in the folder's place is refused before anything is made through it.
    if (is_link_at(AT_FDCWD, folder.c_str())) return refuse();
    // The hold was just released, so these folders are made by path with mkdir, not through a
    // descriptor.
    if (Result<void> made = create_folders(folder); !made) return made;
    const int fd = open_folder_at(AT_FDCWD, folder.c_str());
    // The name may have become a link after the check above; O_NOFOLLOW catches that here, and it
    // is refused the same way.
    if (fd < 0 && errno == ELOOP) return refuse();
    if (fd < 0) return posix_error(fmt::format("Could not open the folder {}.", folder));
    // Locked only now: create_folders takes this lock itself, and holding it across that call
    // would deadlock.
    std::lock_guard hold(held.lock);
    held.path = folder;
    held.folder = fd;
    return {};
}

Result<void> hold_data_subfolder(std::string_view name) {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    const std::string folder = join_path(held.path, name);
    if (held.folder < 0)
        return Error{fmt::format("Could not make the folder {}: the data folder is not held.", folder),
                     static_cast<uint32_t>(EBADF)};
    const std::string own(name);
    // An existing name is accepted and must then pass open_folder_at, which refuses a link.
    if (::mkdirat(held.folder, own.c_str(), 0777) != 0 && errno != EEXIST)
        return posix_error(fmt::format("Could not make the folder {}.", folder));
    const int fd = open_folder_at(held.folder, own.c_str());
    if (fd < 0 && errno == ELOOP)
        return posix_error(
            fmt::format("Could not use the folder {}: it is a link, and Varnoke does not go through one.", folder));
    if (fd < 0) return posix_error(fmt::format("Could not open the folder {}.", folder));
    held.subfolders.push_back(fd);
    return {};
}

void release_data_folder() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    for (const int fd : held.subfolders) ::close(fd);
    held.subfolders.clear();
    if (held.folder >= 0) ::close(held.folder);
    held.folder = -1;
    held.path.clear();
    held.refused = false;
}

// Marks the path refused without opening anything; no folder is held, so walks from it return
// nullopt.
void refuse_data_folder(const std::string& folder) {
    release_data_folder();
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    held.path = folder;
    held.refused = true;
}

bool held_data_folder_user_may_add() { return true; }

// lstat gives the owner of a link itself, not of what it points at.
std::optional<uint32_t> folder_owner(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint32_t>(st.st_uid);
}

std::optional<uint32_t> held_data_folder_owner() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    struct stat st {};
    if (held.folder < 0 || ::fstat(held.folder, &st) != 0) return std::nullopt;
    return static_cast<uint32_t>(st.st_uid);
}

std::optional<std::string> held_data_folder_real_path() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    if (held.folder < 0) return std::nullopt;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(held.folder);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink does not end the text with a null, and a result filling the buffer may be cut
    // short, so that gives nullopt too.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<size_t>(length));
}

// True when the name is gone or names another device and inode; stat follows links, so a link to
// the same folder still counts as in place.
bool held_data_folder_moved() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    if (held.folder < 0) return false;
    struct stat kept {}, named {};
    if (::fstat(held.folder, &kept) != 0) return false;
    return ::stat(held.path.c_str(), &named) != 0 || named.st_dev != kept.st_dev || named.st_ino != kept.st_ino;
}

bool under_linked_data_folder(const std::string& path) {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    return held.refused && (path_below(path, held.path) || path == held.path);
}

bool link_below_data_folder(const std::string& path) {
    const std::optional<int> fd = open_held_data_folder_part(parent_folder(path), false);
    if (!fd) return false;
    // The walk failed; ELOOP there means a folder on the way is a link.
    if (*fd < 0) return errno == ELOOP;
    // With no slash, npos + 1 wraps to 0 and the whole path is the name.
    const size_t cut = path.find_last_of('/');
    const bool link = is_link_at(*fd, path.c_str() + cut + 1);
    ::close(*fd);
    return link;
}

// Returns nullopt when nothing is held or folder is not the held one or below it; otherwise a new
// descriptor the caller closes, or -1 with errno set.
std::optional<int> open_held_data_folder_part(const std::string& folder, bool make) {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    if (held.folder < 0) return std::nullopt;
    const std::optional<std::string> rest = path_below(folder, held.path);
    if (!rest && folder != held.path) return std::nullopt;
    // A fresh descriptor, so each step can be closed without closing held.folder; for the held
    // path itself the loop is skipped and this is returned.
    int at = ::openat(held.folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (at >= 0 && rest && start < rest->size()) {
        size_t end = rest->find('/', start);
        if (end == std::string::npos) end = rest->size();
        const std::string name = rest->substr(start, end - start);
        // For rest "a/b": name "a" and start 2, then end is npos, so name "b" and start 4 ends the
        // loop.
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A way back up could leave the held folder.
            ::close(at);
            errno = EACCES;
            return -1;
        }
        if (make && ::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
            const int failed = errno;
            ::close(at);
            errno = failed;
            return -1;
        }
        const int next = open_folder_at(at, name.c_str());
        // close may change errno, so open's error is kept; a failed open leaves at at -1, ending
        // the loop.
        const int failed = errno;
        ::close(at);
        errno = failed;
        at = next;
    }
    return at;
}

Result<void> create_folders(const std::string& folder) {
    if (under_linked_data_folder(folder)) {
        return Error{fmt::format("Could not make the folder {}: Varnoke keeps nothing in it this run.", folder), ELOOP};
    }
    // Under the held data folder, each name is made and opened from the one above it.
    if (const std::optional<int> held = open_held_data_folder_part(folder, true)) {
        if (*held < 0) return making_error("Could not make the folder {}.", folder);
        ::close(*held);
        return {};
    }
    struct stat st {};
    // Outside the held folder stat follows links, so an existing link to a folder counts as made.
    if (folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return {};
    const std::string parent = parent_folder(folder);
    // Parents are made first; the recursion stops where parent_folder gives empty or the same
    // path.
    if (!parent.empty() && parent != folder) {
        Result<void> made = create_folders(parent);
        if (!made) return made;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return making_error("Could not make the folder {}.", folder);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Error{fmt::format("Could not make the folder {}: a file has that name.", folder), ENOTDIR};
    }
    return {};
}
