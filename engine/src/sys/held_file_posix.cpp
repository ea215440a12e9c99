/*
 * The POSIX half of HeldFile: each file is opened by descriptor through open_plain_file, which
 * refuses a link in the name's place and anything plain_file rejects. create_for_writing holds the
 * parent folder with HeldFolder and opens the name relative to that folder's handle, so the file
 * is made in the folder that was checked; hold_for_reading opens by path. write, size and read_all
 * then work only through the descriptor, and each error carries errno as its code.
 */
#include "sys/held_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/reparse.h"

namespace {

Error file_error(std::string_view what, const std::string& path) {
    const uint32_t code = static_cast<uint32_t>(errno);
    return Error{fmt::format("Could not {} {}: {}", what, path, system_error_text(code)), code};
}

// Opens path (relative to folder, when given) never through a link, and only a plain file of
// one name.
int open_plain_file(const std::string& path, int flags, int folder = AT_FDCWD) {
    // O_NOFOLLOW makes a link as the name fail; O_NONBLOCK keeps the open from waiting, for
    // example on a FIFO, before fstat can reject it.
    const int fd = ::openat(folder, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return fd;
    struct stat st {};
    // Anything but a regular file is passed to plain_file as a device, with its link count.
    if (::fstat(fd, &st) != 0 || !plain_file(NameReading{S_ISREG(st.st_mode) ? 0u : file_attribute_device,
                                                         static_cast<uint32_t>(st.st_nlink)})) {
        ::close(fd);
        // A rejected file is reported as ELOOP.
        errno = ELOOP;
        return -1;
    }
    return fd;
}

}  // namespace

void HeldFile::close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<HeldFile> HeldFile::create_for_writing(const std::string& path) {
    // Made inside its folder as opened, never through a link in the folder's place.
    const size_t cut = path.find_last_of('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // "a/b" gives cut 1, name "b" and folder parent_folder("a/b"); "/x" gives cut 0 and folder
    // "/".
    Result<HeldFolder> folder = HeldFolder::hold(cut == 0 ? "/" : parent_folder(path));
    if (!folder) return Error{fmt::format("Could not create {}: {}", path, folder.error().message), folder.error().code};
    // Emptied only once it is known to be a plain file.
    const int fd = open_plain_file(name, O_WRONLY | O_CREAT, static_cast<int>(folder->handle()));
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        Error error = file_error("create", path);
        if (fd >= 0) ::close(fd);
        return error;
    }
    HeldFile file;
    file.handle_ = fd;
    file.path_ = path;
    return file;
}

Result<HeldFile> HeldFile::hold_for_reading(const std::string& path) {
    const int fd = open_plain_file(path, O_RDONLY);
    if (fd < 0) return file_error("open", path);
    HeldFile file;
    file.handle_ = fd;
    file.path_ = path;
    return file;
}

Result<void> HeldFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return file_error("write", path_);
        }
        // A write taking nothing would loop forever, so it is reported as a full disk.
        if (written == 0) return Error{fmt::format("Could not write {}: the disk took nothing.", path_), ENOSPC};
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

Result<uint64_t> HeldFile::size() {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return file_error("read the size of", path_);
    return static_cast<uint64_t>(st.st_size);
}

Result<std::string> HeldFile::read_all(uint64_t max_bytes) {
    Result<uint64_t> total = size();
    if (!total) return total.error();
    if (*total > max_bytes) return Error{fmt::format("{} is larger than expected.", path_), 0};
    std::string bytes(static_cast<size_t>(*total), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread reads at offset done, so the file position is neither needed nor moved.
        const ssize_t got = ::pread(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return file_error("read", path_);
        }
        // The file shrank while being read; the result is cut to what arrived.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
