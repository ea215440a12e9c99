#include "sys/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "base/times.h"

namespace {

// The error of the call that just failed, with its sentence.
template <class... Args>
Error file_error(fmt::format_string<Args...> text, Args&&... args) {
    const int code = errno;
    return Error{fmt::format(text, std::forward<Args>(args)...), static_cast<uint32_t>(code)};
}

// Owns one descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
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

// Writes bytes through the open file temp, flushes it and renames it over path; temp is removed
// on failure.
Result<void> finish_through(const std::string& path, const std::string& temp, Descriptor& fd, std::string_view bytes) {
    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) {
        Error error = file_error("Could not save {}: writing {} failed. The old file is unchanged.", path, temp);
        ::unlink(temp.c_str());
        return error;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Error error = file_error("Could not save {}: it could not be replaced. The old file is unchanged.", path);
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

}  // namespace

namespace {

// Writes through the first sibling name(attempt) that this call can create as a new file, so
// that the sibling is this write's alone.
template <class Name>
Result<void> write_through_own_sibling(const std::string& path, std::string_view bytes, Name name) {
    for (int attempt = 0;; ++attempt) {
        const std::string temp = name(attempt);
        Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) return finish_through(path, temp, fd, bytes);
        if (errno != EEXIST || attempt + 1 == new_sibling_attempts)
            return file_error("Could not save {}: the file {} could not be made.", path, temp);
    }
}

std::atomic<uint64_t> write_sequence{0};

}  // namespace

Result<void> write_file_atomically(const std::string& path, std::string_view bytes) {
    const auto process = static_cast<uint32_t>(::getpid());
    return write_through_own_sibling(path, bytes,
                                     [&](int) { return writer_sibling_name(path, process, write_sequence++); });
}

Result<void> write_file_through_new_sibling(const std::string& path, std::string_view bytes) {
    return write_through_own_sibling(path, bytes, [&](int attempt) { return new_sibling_name(path, attempt); });
}

Result<std::string> read_file_shared(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return file_error("Could not open {}.", path);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file_error("Could not read {}.", path);
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

Result<void> append_to_file(const std::string& path, std::string_view text) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd) return file_error("Could not open {} to add to it.", path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return file_error("Could not read {}.", path);
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
        return file_error("Could not read {}.", path);
    std::string piece;
    if (last != '\n') piece += '\n';
    piece += text;
    if (!write_all(fd.get(), piece)) {
        Error error = file_error("Could not add to {}.", path);
        // What reached the file of a write that broke off is cut back: no half line stays.
        if (::ftruncate(fd.get(), st.st_size) != 0) error.message += " Part of the text may have stayed in it.";
        return error;
    }
    if (!fd.close()) {
        Error error = file_error("Could not add to {}.", path);
        if (::truncate(path.c_str(), st.st_size) != 0) error.message += " Part of the text may have stayed in it.";
        return error;
    }
    return {};
}

Result<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return file_error("Could not read the size of {}.", path);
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
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return file_error("Could not delete {}.", path);
    return {};
}

Result<void> create_folders(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return {};
    const std::string parent = parent_folder(folder);
    if (!parent.empty() && parent != folder) {
        Result<void> made = create_folders(parent);
        if (!made) return made;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return file_error("Could not make the folder {}.", folder);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return file_error("Could not make the folder {}: a file has that name.", folder);
    }
    return {};
}

void FileLock::release() {
    if (handle_ == -1) return;
    // Unlink while still holding the lock, so that the next holder makes a fresh file.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<FileLock> try_lock_file(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd) return file_error("Could not take the lock file {}.", path);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return file_error("Could not take the lock file {}: another process holds it.", path);
    // A holder that released between our open and our flock has unlinked the file we hold: the
    // lock is only ours when the name still leads to this file.
    struct stat held {}, named {};
    if (::fstat(fd.get(), &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
        errno = EAGAIN;
        return file_error("Could not take the lock file {}: another process holds it.", path);
    }
    FileLock lock;
    lock.handle_ = fd.take();
    lock.path_ = path;
    return lock;
}
