#include "sys/drive_file.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Request {
    size_t slot = 0;
    bool write = false;
    uint64_t offset = 0;
    void* buffer = nullptr;
    uint32_t length = 0;
};

}  // namespace

// One thread per slot keeps that many requests in flight, as the Windows completion port does.
struct DriveFile::Native {
    int fd = -1;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Request> queued;
    std::deque<DriveCompletion> finished;
    std::vector<std::thread> threads;
    size_t in_flight = 0;
    bool cancelled = false;
    bool closing = false;

    ~Native() {
        {
            std::lock_guard lock(mutex);
            closing = true;
            cancelled = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads) thread.join();
        if (fd >= 0) close(fd);
    }

    void serve() {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return closing || !queued.empty(); });
                if (queued.empty()) return;
                request = queued.front();
                queued.pop_front();
                if (cancelled) {
                    finished.push_back({request.slot, false});
                    changed.notify_all();
                    continue;
                }
            }
            const ssize_t moved = request.write
                                      ? pwrite(fd, request.buffer, request.length, static_cast<off_t>(request.offset))
                                      : pread(fd, request.buffer, request.length, static_cast<off_t>(request.offset));
            std::lock_guard lock(mutex);
            finished.push_back({request.slot, moved == static_cast<ssize_t>(request.length)});
            changed.notify_all();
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
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
    // Unbuffered where the file system allows it (tmpfs does not).
    auto open_new = [&] {
        int fd = open(path.c_str(), flags | O_DIRECT, 0600);
        if (fd < 0 && errno == EINVAL) fd = open(path.c_str(), flags, 0600);
        return fd;
    };
    int fd = open_new();
    // A test file left by a crash (or anything else of that name, never followed) is replaced.
    if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open_new();
    if (fd < 0) {
        const int code = errno;
        refusal = code == EACCES || code == EPERM || code == EROFS ? DriveFileRefusal::AccessDenied : DriveFileRefusal::Other;
        return Error{"The test file could not be made.", static_cast<uint32_t>(code)};
    }
    // Gone from the folder at once: nothing is left behind, whatever ends the process.
    unlink(path.c_str());
    auto native = std::make_unique<Native>();
    native->fd = fd;
    return DriveFile(std::move(native));
}

Result<void> DriveFile::start(size_t slot, bool write, uint64_t offset, void* buffer, uint32_t length) {
    Native& n = *native_;
    {
        std::lock_guard lock(n.mutex);
        n.cancelled = false;
        n.queued.push_back({slot, write, offset, buffer, length});
        ++n.in_flight;
    }
    if (n.threads.size() < n.in_flight && n.threads.size() < drive_file_slots) n.threads.emplace_back([&n] { n.serve(); });
    n.changed.notify_all();
    return {};
}

std::optional<DriveCompletion> DriveFile::wait() {
    Native& n = *native_;
    std::unique_lock lock(n.mutex);
    if (n.in_flight == 0) return std::nullopt;
    if (!n.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !n.finished.empty(); })) return std::nullopt;
    const DriveCompletion completion = n.finished.front();
    n.finished.pop_front();
    --n.in_flight;
    return completion;
}

void DriveFile::cancel_all() {
    {
        std::lock_guard lock(native_->mutex);
        native_->cancelled = true;
    }
    while (wait()) {
    }
}

size_t DriveFile::in_flight() const {
    if (!native_) return 0;
    std::lock_guard lock(native_->mutex);
    return native_->in_flight;
}

std::optional<uint64_t> free_bytes_at(const std::string& folder) {
    struct statvfs figures {};
    if (statvfs(folder.c_str(), &figures) != 0) return std::nullopt;
    return static_cast<uint64_t>(figures.f_bavail) * figures.f_frsize;
}
