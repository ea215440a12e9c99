#include "sys/drive_file.h"

#include <fcntl.h>
#include <libaio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "sys/env.h"
#include "sys/files.h"

// Requests stay in flight in the kernel through Linux's asynchronous I/O, as the Windows half
// keeps them in flight through its completion port: no thread of ours per request.
struct DriveFile::Native {
    int fd = -1;
    // None when the kernel refuses asynchronous I/O: each request then runs as it is started.
    io_context_t context = nullptr;
    std::array<iocb, drive_file_slots> requests{};
    std::array<uint32_t, drive_file_slots> lengths{};
    DriveCompletionQueue ready;
    size_t in_flight = 0;   // started and not yet handed out
    size_t in_kernel = 0;   // started and not yet reaped

    ~Native() {
        if (in_kernel > 0) cancel();
        if (context) io_destroy(context);
        if (fd >= 0) close(fd);
    }

    // Reaps every request the kernel has finished, waiting up to 10 s for the first; false when
    // none finished in that time or the wait failed.
    bool reap() {
        std::array<io_event, drive_file_slots> events;
        timespec limit{10, 0};
        int got = 0;
        do got = io_getevents(context, 1, static_cast<long>(events.size()), events.data(), &limit);
        while (got == -EINTR);
        if (got <= 0) return false;
        for (int i = 0; i < got; ++i) {
            const auto slot = static_cast<size_t>(events[static_cast<size_t>(i)].obj - requests.data());
            // res holds the bytes moved, or a negative error number.
            const auto moved = static_cast<long>(events[static_cast<size_t>(i)].res);
            ready.push({slot, moved == static_cast<long>(lengths[slot])});
        }
        in_kernel -= static_cast<size_t>(got);
        return true;
    }

    // Asks the kernel to drop what it has not done yet (files often cannot), then waits for it all.
    void cancel() {
        for (iocb& request : requests) {
            io_event event{};
            io_cancel(context, &request, &event);
        }
        while (in_kernel > 0 && reap()) {
        }
    }
};

DriveFile::DriveFile() = default;
DriveFile::DriveFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
DriveFile::DriveFile(DriveFile&&) noexcept = default;
DriveFile& DriveFile::operator=(DriveFile&&) noexcept = default;
DriveFile::~DriveFile() = default;

Result<DriveFile> DriveFile::create(const std::string& path, DriveFileRefusal& refusal) {
    refusal = DriveFileRefusal::None;
    // Unbuffered where the file system allows it (tmpfs does not).
    auto open_unbuffered = [](const char* name, int flags) {
        int fd = open(name, flags | O_DIRECT, 0600);
        if (fd < 0 && errno == EINVAL) fd = open(name, flags, 0600);
        return fd;
    };
    // A file without a name in the folder, as Windows' delete-on-close file is: nothing is left
    // behind, whatever ends the process, and at no moment.
    const std::string folder = parent_folder(path);
    int fd = open_unbuffered(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC);
    // A file system without such files: a named file, gone from the folder at once.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
        fd = open_unbuffered(path.c_str(), flags);
        // A test file left by a crash (or anything else of that name, never followed) is replaced.
        if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open_unbuffered(path.c_str(), flags);
        if (fd >= 0) unlink(path.c_str());
    }
    if (fd < 0) {
        const int code = errno;
        refusal = code == EACCES || code == EPERM || code == EROFS ? DriveFileRefusal::AccessDenied : DriveFileRefusal::Other;
        return Error{"The test file could not be made.", static_cast<uint32_t>(code)};
    }
    auto native = std::make_unique<Native>();
    native->fd = fd;
    // A kernel without asynchronous I/O, or out of its system-wide allowance, leaves the context
    // empty; the requests then run one at a time.
    if (io_setup(static_cast<int>(drive_file_slots), &native->context) != 0) native->context = nullptr;
    return DriveFile(std::move(native));
}

Result<void> DriveFile::start(size_t slot, bool write, uint64_t offset, void* buffer, uint32_t length) {
    Native& n = *native_;
    n.lengths[slot] = length;
    if (!n.context) {
        const ssize_t moved = write ? pwrite(n.fd, buffer, length, static_cast<off_t>(offset))
                                    : pread(n.fd, buffer, length, static_cast<off_t>(offset));
        n.ready.push({slot, moved == static_cast<ssize_t>(length)});
        ++n.in_flight;
        return {};
    }
    iocb* request = &n.requests[slot];
    if (write) io_prep_pwrite(request, n.fd, buffer, length, static_cast<long long>(offset));
    else io_prep_pread(request, n.fd, buffer, length, static_cast<long long>(offset));
    // Handed to the kernel at once, one call per request: holding the requests started after
    // one wake back for a single call leaves the drive's queue short while they wait, which
    // costs a fifth of the speed at 4 KB with 32 in flight.
    int submitted = 0;
    do submitted = io_submit(n.context, 1, &request);
    while (submitted == -EINTR);
    if (submitted != 1)
        return Error{"The request could not start.", static_cast<uint32_t>(submitted < 0 ? -submitted : 0)};
    ++n.in_kernel;
    ++n.in_flight;
    return {};
}

std::optional<DriveCompletion> DriveFile::wait() {
    Native& n = *native_;
    if (n.in_flight == 0) return std::nullopt;
    if (n.ready.count == 0 && !n.reap()) return std::nullopt;
    --n.in_flight;
    return n.ready.pop();
}

void DriveFile::cancel_all() {
    Native& n = *native_;
    if (n.in_kernel > 0) n.cancel();
    while (wait()) {
    }
}

size_t DriveFile::in_flight() const { return native_ ? native_->in_flight : 0; }

std::optional<uint64_t> free_bytes_at(const std::string& folder) {
    struct statvfs figures {};
    if (statvfs(folder.c_str(), &figures) != 0) return std::nullopt;
    return static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize;
}
