#include "sys/files.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include <fmt/format.h>

#include "base/times.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/held_data_folder.h"
#include "sys/reparse.h"
#include "sys/procfs.h"

namespace {

// The error of the call that just failed: its sentence, then the system's reason and code.
template <class... Args>
Error file_error(fmt::format_string<Args...> text, Args&&... args) {
    const int code = errno;
    return Error{with_system_reason(fmt::format(text, std::forward<Args>(args)...), static_cast<uint32_t>(code)),
                 static_cast<uint32_t>(code)};
}

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.take()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.take();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int take() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports whether the close (the last chance for a write error) succeeded.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Fails with errno set; a write the disk takes nothing of counts as a full disk.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t room = disk_room_for(bytes.size());
        const ssize_t n = room == 0 ? 0 : ::write(fd, bytes.data(), room);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

namespace {

NameReading name_reading(const struct stat& st) {
    NameReading reading;
    if (S_ISLNK(st.st_mode)) {
        reading.attributes |= file_attribute_reparse_point;
        reading.reparse_tag = reparse_tag_symlink;
    }
    if (S_ISDIR(st.st_mode)) reading.attributes |= file_attribute_folder;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) reading.attributes |= file_attribute_device;
    reading.links = static_cast<uint32_t>(st.st_nlink);
    return reading;
}

Error link_error(const std::string& path) {
    return Error{fmt::format("Could not open {}: it is a link or not a plain file, and Varnoke does not go through "
                             "one in its folders.",
                             path),
                 static_cast<uint32_t>(ELOOP)};
}

Error folder_link_error(const std::string& path) {
    return Error{fmt::format("Could not open {}: its folder is a link, and Varnoke does not go through one.", path),
                 static_cast<uint32_t>(ELOOP)};
}

// The folder that holds a file, open without following a link in its place, and the file's name
// in it; calls made relative to it cannot be sent elsewhere by a folder swapped meanwhile.
struct Place {
    Descriptor folder{-1};
    std::string name;
    int at() const { return folder ? folder.get() : AT_FDCWD; }
};

Result<Place> open_place(const std::string& path, bool follow_folder = false) {
    if (under_linked_data_folder(path)) return folder_link_error(path);
    const size_t cut = path.find_last_of('/');
    Place place;
    if (cut == std::string::npos) {
        place.name = path;
        return place;
    }
    place.name = path.substr(cut + 1);
    const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
    // Under the held data folder, from its descriptor a name at a time: a folder swapped for a
    // link on the way is met, never followed.
    if (const std::optional<int> held = open_held_data_folder_part(folder, false)) {
        place.folder = Descriptor(*held);
        if (place.folder) return place;
        if (errno == ELOOP) return folder_link_error(path);
        return file_error("Could not open the folder of {}.", path);
    }
    const int nofollow = follow_folder ? 0 : O_NOFOLLOW;
    place.folder = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | nofollow | O_CLOEXEC));
    if (place.folder) return place;
    struct stat st {};
    if (errno == ENOTDIR && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return folder_link_error(path);
    return file_error("Could not open the folder of {}.", path);
}

// Opens an existing name, or creates it with O_CREAT in flags, never through a link, and
// refuses what is not a plain file; size, when given, takes the file's size.
Result<int> open_plain(const Place& place, const std::string& path, int flags, uint64_t* size = nullptr) {
    Descriptor fd(::openat(place.at(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd) {
        if (errno == ELOOP) return link_error(path);
        return file_error("Could not open {}.", path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return file_error("Could not read {}.", path);
    if (!plain_file(name_reading(st))) return link_error(path);
    if (size) *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return fd.take();
}

// Flushes the folder at (a descriptor, or AT_FDCWD) to disk: its names as they are now.
bool sync_folder(int at) {
    const Descriptor folder(::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder && ::fsync(folder.get()) == 0;
}

// The name's own facts in its folder; none when it is missing.
Result<std::optional<NameReading>> reading_in_place(const Place& place, const std::string& path) {
    struct stat st {};
    if (::fstatat(place.at(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return std::optional<NameReading>(name_reading(st));
    if (errno == ENOENT) return std::optional<NameReading>();
    return file_error("Could not read {}.", path);
}

// Writes bytes through the open file temp, flushes it and renames it over path; temp is removed
// on failure. With plain_only, a path that is there and not a plain file is left as it is. A
// check that says no just before the rename removes temp and leaves path.
Result<void> finish_through(const Place& place, const std::string& path, const std::string& temp, Descriptor& fd,
                            std::string_view bytes, bool plain_only, BeforeRename* check) {
    const std::string temp_name = temp.substr(path.size() - place.name.size());
    const auto drop_temp = [&] { ::unlinkat(place.at(), temp_name.c_str(), 0); };
    struct stat old {};
    const char* old_note =
        ::fstatat(place.at(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 ? " The old file is unchanged." : "";
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) {
        Error error = file_error("Could not save {}: writing {} failed.", path, temp);
        error.message += old_note;
        drop_temp();
        return error;
    }
    if (plain_only) {
        const Result<std::optional<NameReading>> there = reading_in_place(place, path);
        if (!there) {
            drop_temp();
            return there.error();
        }
        if (*there && !plain_file(**there)) {
            drop_temp();
            return Error{fmt::format("Could not save {}: it is a link or not a plain file, so it is left as it is.",
                                     path),
                         static_cast<uint32_t>(ELOOP)};
        }
    }
    if (check && !check->still_current(path)) {
        check->withdrawn = true;
        drop_temp();
        return {};
    }
    // Swapped rather than renamed, the file taken out stays at temp's name: when it is not the one
    // checked (another writer put its own in place, or wrote into it, since the check), it goes
    // back in place, so that nothing it wrote is lost. A file system without the swap renames.
    if (check && ::renameat2(place.at(), temp_name.c_str(), place.at(), place.name.c_str(), RENAME_EXCHANGE) == 0) {
        if (!check->still_current(temp)) {
            check->withdrawn = true;
            if (::renameat2(place.at(), temp_name.c_str(), place.at(), place.name.c_str(), RENAME_EXCHANGE) != 0)
                return file_error("Could not save {}: another program changed it meanwhile, and its file is kept in {}.",
                                  path, temp);
        }
        drop_temp();
        if (!sync_folder(place.at()))
            return file_error(
                "Could not save {}: its folder could not be written to disk, so a power cut may undo it.", path);
        return {};
    }
    if (::renameat(place.at(), temp_name.c_str(), place.at(), place.name.c_str()) != 0) {
        Error error = file_error("Could not save {}: it could not be replaced.", path);
        error.message += old_note;
        drop_temp();
        return error;
    }
    // The rename is on disk only once its folder is: until then a power cut can bring the old
    // file back after the save was said to be done.
    if (!sync_folder(place.at()))
        return file_error("Could not save {}: its folder could not be written to disk, so a power cut may undo it.",
                          path);
    return {};
}

// Writes through the first sibling name(attempt) that this call can create as a new file, so
// that the sibling is this write's alone; the siblings that writers now gone left go first.
// With plain_only, neither the folder nor the file is reached through a link.
template <class Name>
Result<void> write_through_own_sibling(const std::string& path, std::string_view bytes, Name name,
                                       std::string_view stem, bool plain_only, BeforeRename* check = nullptr) {
    Result<Place> place = open_place(path, !plain_only);
    if (!place) return Error{fmt::format("Could not save {}. {}", path, place.error().message), place.error().code};
    remove_stale_siblings(parent_folder(path), stem);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = name(attempt);
        // O_EXCL never follows a link: a name taken by anything fails.
        Descriptor fd(::openat(place->at(), temp.substr(path.size() - place->name.size()).c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) return finish_through(*place, path, temp, fd, bytes, plain_only, check);
        if (errno != EEXIST || attempt + 1 == new_sibling_attempts)
            return file_error("Could not save {}: the file {} could not be made.", path, temp);
    }
}

std::atomic<uint64_t> write_sequence{0};

}  // namespace

namespace {

// The stem that write_file_atomically's siblings of path carry.
std::string writer_stem(const std::string& path) {
    std::string name = writer_sibling_name(path.substr(path.find_last_of('/') + 1), 0, 0);
    name.resize(name.size() - std::string_view(".0-0.tmp").size());
    return name;
}

}  // namespace

// Linux lets a rename through whatever holds either file, so nothing is tried again.
Result<void> rename_over(const std::string& from, const std::string& to, const std::function<void(uint32_t ms)>&) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Error{fmt::format("Could not rename {} to {}.", from, to), static_cast<uint32_t>(errno)};
    const size_t cut = to.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : to.substr(0, cut);
    const Descriptor at(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at || !sync_folder(at.get()))
        return Error{fmt::format("Could not rename {} to {}: the folder could not be written to disk.", from, to),
                     static_cast<uint32_t>(errno)};
    return {};
}

bool in_linked_folder(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos || cut == 0) return false;
    return name_is_link(path.substr(0, cut)) || under_linked_data_folder(path) || link_below_data_folder(path);
}

Result<void> write_file_atomically(const std::string& path, std::string_view bytes) {
    const auto process = static_cast<uint32_t>(::getpid());
    return write_through_own_sibling(
        path, bytes, [&](int) { return writer_sibling_name(path, process, write_sequence++); }, writer_stem(path),
        true);
}

Result<void> write_file_atomically_checked(const std::string& path, std::string_view bytes, BeforeRename& check) {
    const auto process = static_cast<uint32_t>(::getpid());
    return write_through_own_sibling(
        path, bytes, [&](int) { return writer_sibling_name(path, process, write_sequence++); }, writer_stem(path),
        true, &check);
}

Result<void> write_file_through_new_sibling(const std::string& path, std::string_view bytes) {
    return write_through_own_sibling(
        path, bytes, [&](int attempt) { return new_sibling_name(path, attempt); },
        path.substr(path.find_last_of('/') + 1), false);
}

Result<void> write_file_within_user_rights(const std::string& path, std::string_view bytes) {
    return write_file_through_new_sibling(path, bytes);
}

Result<BoundedRead> read_file_within_bound(const std::string& path, uint64_t largest) {
    Result<Place> place = open_place(path);
    if (!place) return place.error();
    uint64_t size = 0;
    Result<int> opened = open_plain(*place, path, O_RDONLY, &size);
    if (!opened) return opened.error();
    Descriptor fd(*opened);
    if (size > largest) return BoundedRead{{}, size};
    BoundedRead read;
    std::string& text = read.bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file_error("Could not read {}.", path);
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > largest) {
            // It grew while read: its size now, which is at least what was read.
            struct stat st {};
            const uint64_t now = ::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
            return BoundedRead{{}, std::max<uint64_t>(now, text.size())};
        }
    }
    return read;
}

Result<std::string> read_file_shared(const std::string& path) {
    Result<BoundedRead> read = read_file_within_bound(path, UINT64_MAX);
    if (!read) return read.error();
    return std::move(read->bytes);
}

Result<void> append_to_file(const std::string& path, std::string_view text) {
    Result<Place> place = open_place(path);
    if (!place) return place.error();
    Result<int> opened = open_plain(*place, path, O_RDWR | O_APPEND);
    if (!opened) return Error{fmt::format("Could not add to {}. {}", path, opened.error().message), opened.error().code};
    Descriptor fd(*opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return file_error("Could not read {}.", path);
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
        return file_error("Could not read {}.", path);
    std::string piece;
    if (last != '\n') piece += '\n';
    piece += text;
    // On the disk before it is said to be there: a line only in the cache would be lost with
    // the power.
    if (!write_all(fd.get(), piece) || ::fdatasync(fd.get()) != 0) {
        Error error = file_error("Could not add to {}.", path);
        // What reached the file of a write that broke off is cut back: no half line stays.
        if (::ftruncate(fd.get(), st.st_size) != 0) error.message += " Part of the text may have stayed in it.";
        return error;
    }
    // A close that fails (the last chance for a write error) is cut back through a second
    // descriptor of the same file: its name may lead elsewhere by now.
    const Descriptor same(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    bool closed = fd.close();
    if (closed && close_fails_for_tests()) {
        closed = false;
        errno = ENOSPC;
    }
    if (!closed) {
        Error error = file_error("Could not add to {}.", path);
        if (!same || ::ftruncate(same.get(), st.st_size) != 0) error.message += " Part of the text may have stayed in it.";
        return error;
    }
    return {};
}

Result<FileStamp> file_stamp(const std::string& path) {
    // Through the held data folder for a file under it, so that the stamp is of the file that
    // is read, wherever the folder's name now leads.
    Result<Place> place = open_place(path, true);
    if (!place) return Error{fmt::format("Could not read the size of {}. {}", path, place.error().message),
                             place.error().code};
    struct stat st {};
    if (::fstatat(place->at(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return file_error("Could not read the size of {}.", path);
    const uint64_t seconds = st.st_mtim.tv_sec > 0 ? static_cast<uint64_t>(st.st_mtim.tv_sec) : 0;
    return FileStamp{static_cast<uint64_t>(st.st_size),
                     unix_epoch_file_time + seconds * 10'000'000ULL + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100};
}

std::optional<uint64_t> file_created(const std::string& path) {
    // The birth time, where the file system records one.
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME)) return std::nullopt;
    if (st.stx_btime.tv_sec < 0) return std::nullopt;
    const uint64_t created = unix_epoch_file_time + static_cast<uint64_t>(st.stx_btime.tv_sec) * 10'000'000ULL +
                             st.stx_btime.tv_nsec / 100;
    return created;
}

PathKind path_kind(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

Result<void> remove_file(const std::string& path) {
    Result<Place> place = open_place(path);
    if (!place) return place.error();
    const Result<std::optional<NameReading>> there = reading_in_place(*place, path);
    if (!there) return there.error();
    if (!*there) return {};
    if (!plain_file(**there))
        return Error{fmt::format("Could not delete {}: it is a link or not a plain file, so it is left as it is.", path),
                     static_cast<uint32_t>(ELOOP)};
    if (::unlinkat(place->at(), place->name.c_str(), 0) != 0 && errno != ENOENT)
        return file_error("Could not delete {}.", path);
    return {};
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The sentence says why: no system reason follows it.
Error held_lock_error(const std::string& path) {
    return Error{fmt::format("Could not take the lock file {}: another process holds it.", path),
                 static_cast<uint32_t>(EWOULDBLOCK)};
}

}  // namespace

void FileLock::release() {
    if (handle_ == -1) return;
    const int fd = static_cast<int>(handle_);
    // Unlinked while still held, so that the next holder makes a fresh file; only while the name
    // still leads to the file held. (A lock file this process made may have been taken by
    // another opener between its open and its lock, so "made here" cannot be the test.)
    Result<Place> place = open_place(path_);
    struct stat held {}, named {};
    if (place && ::fstat(fd, &held) == 0 &&
        ::fstatat(place->at(), place->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
        ::unlinkat(place->at(), place->name.c_str(), 0);
    ::close(fd);
    handle_ = -1;
}

Result<FileLock> try_lock_file(const std::string& path) {
    Result<Place> place = open_place(path);
    if (!place) return Error{fmt::format("Could not take the lock file {}. {}", path, place.error().message),
                             place.error().code};
    Result<int> opened = open_plain(*place, path, O_RDWR | O_CREAT | O_EXCL);
    if (!opened && opened.error().code == EEXIST) opened = open_plain(*place, path, O_RDWR);
    if (!opened) return Error{fmt::format("Could not take the lock file {}. {}", path, opened.error().message),
                              opened.error().code};
    Descriptor fd(*opened);
    // Only EWOULDBLOCK means a holder; a file system without locks (ENOLCK) is a refusal.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? held_lock_error(path) : file_error("Could not take the lock file {}.", path);
    // A holder that released between our open and our flock has unlinked the file we hold: the
    // lock is only ours when the name still leads to this file.
    struct stat held {}, named {};
    if (::fstat(fd.get(), &held) != 0 ||
        ::fstatat(place->at(), place->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(held, named)) {
        return held_lock_error(path);
    }
    FileLock lock;
    lock.handle_ = fd.take();
    lock.path_ = path;
    return lock;
}

bool held_by_another(const Error& error) { return error.code == EWOULDBLOCK; }

WriterReading read_writer(uint32_t process) {
    WriterReading reading;
    if (process == 0 || process > static_cast<uint32_t>(std::numeric_limits<pid_t>::max()) ||
        (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)) {
        reading.runs = false;
        return reading;
    }
    Descriptor folder(::open(fmt::format("/proc/{}", process).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<std::string> text = folder ? read_proc_file(folder.get(), "stat") : std::nullopt;
    const std::optional<ProcStat> stat = text ? parse_proc_stat(*text) : std::nullopt;
    if (!stat) return reading;
    if (stat->state == 'Z' || stat->state == 'X') reading.runs = false;
    reading.started = proc_start_file_time(stat->start_ticks);
    return reading;
}
