#include "sys/instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sys/env.h"
#include "sys/files.h"
#include "sys/procfs.h"

namespace {

// Whether path is a folder of this user's own, not a link, in which no other user may write.
bool own_private_folder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where the objects lie: a folder where only this user makes names, so that another user can
// neither hold a name of ours nor lead our files elsewhere with a link. $XDG_RUNTIME_DIR when it
// is such a folder; else one of our own in the temporary folder, where a copy whose data folder
// moved is still found by its spelling; else, when another user took that name, the data folder.
std::string objects_folder(std::string_view data_folder) {
    const std::optional<std::string> runtime = env_var("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty() && own_private_folder(*runtime)) return *runtime;
    const std::string own = join_path(temp_folder(), "Varnoke-run-" + std::to_string(geteuid()));
    (void)mkdir(own.c_str(), 0700);  // fails when it is there already
    if (own_private_folder(own)) return own;
    return full_path(data_folder);
}

// The hash part of a name ("Local\\Varnoke-<digits>[-open]"): its text after the backslash.
std::string object_name(std::string_view name) {
    const size_t slash = name.rfind('\\');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string object_path(std::string_view data_folder, std::string_view name, std::string_view suffix) {
    return join_path(objects_folder(data_folder), object_name(name) + std::string(suffix));
}

// Whether an open lock file is a plain file of this user's own.
bool own_lock_file(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// A socket's address: its path, or where that is too long for one (a deep data folder), the way
// through a descriptor of its folder ("/proc/self/fd/<n>/<name>"), held while the address is used.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        address_.sun_family = AF_UNIX;
        std::string usable = path;
        if (usable.size() >= sizeof address_.sun_path) {
            folder_ = open(parent_folder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder_ < 0) return;
            usable = "/proc/self/fd/" + std::to_string(folder_) + "/" + path.substr(path.rfind('/') + 1);
            if (usable.size() >= sizeof address_.sun_path) return;
        }
        std::memcpy(address_.sun_path, usable.c_str(), usable.size() + 1);
        valid_ = true;
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;
    ~SocketAddress() {
        if (folder_ >= 0) close(folder_);
    }
    bool valid() const { return valid_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    bool valid_ = false;
};

// The lock file at path opened, without following a link, and locked, or -1 with errno set
// (EWOULDBLOCK: a copy holds it; EACCES: it is not a file of this user's own).
// A copy removes its lock file at exit while it holds it, so a file locked after its name went
// is let go and the name opened again.
int lock_by_name(const std::string& path, int open_flags) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = open(path.c_str(), open_flags | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (!own_lock_file(fd)) {
            close(fd);
            errno = EACCES;
            return -1;
        }
        struct stat held {}, named {};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    errno = EWOULDBLOCK;
    return -1;
}

// Removes the lock files and sockets of copies that are gone: the other "<prefix>*.lock" files
// in folder that no copy holds.
void remove_gone_copies(const std::string& folder, std::string_view prefix, std::string_view own) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    constexpr std::string_view lock_suffix = ".lock";
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(lock_suffix) || name == own) continue;
        const std::string path = join_path(folder, std::string(name));
        const int fd = lock_by_name(path, O_RDWR);
        if (fd < 0) continue;
        const std::string stem(name.substr(0, name.size() - lock_suffix.size()));
        unlink(join_path(folder, stem + "-open.sock").c_str());
        unlink(path.c_str());
        close(fd);
    }
    closedir(listing);
}

uint32_t windows_code(int error) {
    return error == ENOENT || error == ECONNREFUSED ? instance_error_file_not_found : static_cast<uint32_t>(error);
}

}  // namespace

struct InstanceClaim::Native {
    int lock_fd = -1;
    int listen_fd = -1;
    int stop_pipe[2] = {-1, -1};
    std::string lock_path;
    std::string socket_path;

    ~Native() {
        if (listen_fd >= 0) {
            close(listen_fd);
            unlink(socket_path.c_str());
        }
        for (int fd : stop_pipe)
            if (fd >= 0) close(fd);
        // Removed while held: a copy that opened it meanwhile finds its name gone and opens it again.
        if (lock_fd >= 0) {
            struct stat held {}, named {};
            if (fstat(lock_fd, &held) == 0 && lstat(lock_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino)
                unlink(lock_path.c_str());
            close(lock_fd);
        }
    }
};

InstanceClaim::InstanceClaim(std::unique_ptr<Native> native) : native_(std::move(native)) {}
InstanceClaim::InstanceClaim(InstanceClaim&&) noexcept = default;
InstanceClaim& InstanceClaim::operator=(InstanceClaim&&) noexcept = default;
InstanceClaim::~InstanceClaim() = default;

bool InstanceClaim::wait_for_signal() {
    pollfd fds[2] = {{native_->listen_fd, POLLIN, 0}, {native_->stop_pipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        if (!(fds[0].revents & POLLIN)) continue;
        // Every waiting connection is one signal; together they make one wake, as with an
        // auto-reset event.
        bool signalled = false;
        for (;;) {
            const int connection = accept4(native_->listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0) break;
            close(connection);
            signalled = true;
        }
        if (signalled) return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) return false;
    }
}

void InstanceClaim::stop_waiting() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(native_->stop_pipe[1], &byte, 1);
}

ClaimResult try_claim_instance(std::string_view data_folder, std::string_view mutex_name, std::string_view event_name) {
    ClaimResult result;
    auto native = std::make_unique<InstanceClaim::Native>();
    const std::string lock_path = object_path(data_folder, mutex_name, ".lock");
    native->lock_fd = lock_by_name(lock_path, O_RDWR | O_CREAT);
    if (native->lock_fd < 0) {
        result.error = static_cast<uint32_t>(errno);
        return result;
    }
    native->lock_path = lock_path;
    // The lock is ours: a socket file left by a copy that died is stale.
    const std::string socket_path = join_path(parent_folder(lock_path), object_name(event_name) + ".sock");
    const SocketAddress address(socket_path);
    result.attempt = ClaimAttempt::EventFailed;
    if (!address.valid() || pipe2(native->stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        result.error = ENAMETOOLONG;
        return result;
    }
    unlink(socket_path.c_str());
    native->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (native->listen_fd < 0 || bind(native->listen_fd, address.get(), sizeof(sockaddr_un)) != 0 ||
        listen(native->listen_fd, 16) != 0) {
        result.error = static_cast<uint32_t>(errno);
        return result;
    }
    native->socket_path = socket_path;
    const std::string_view own_name = std::string_view(lock_path).substr(lock_path.rfind('/') + 1);
    remove_gone_copies(parent_folder(lock_path), own_name.substr(0, own_name.rfind('-') + 1), own_name);
    result.attempt = ClaimAttempt::Claimed;
    result.claim = std::make_unique<InstanceClaim>(std::move(native));
    return result;
}

bool instance_mutex_held(std::string_view data_folder, std::string_view mutex_name) {
    const std::string lock_path = object_path(data_folder, mutex_name, ".lock");
    const int fd = open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!own_lock_file(fd)) {
        close(fd);
        return false;
    }
    // A shared probe fails only while a holder has the exclusive lock.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

std::optional<uint32_t> signal_instance_event(std::string_view data_folder, std::string_view event_name) {
    const SocketAddress address(object_path(data_folder, event_name, ".sock"));
    if (!address.valid()) return instance_error_file_not_found;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return static_cast<uint32_t>(errno);
    const bool connected = connect(fd, address.get(), sizeof(sockaddr_un)) == 0;
    const int error = errno;
    close(fd);
    if (!connected) return windows_code(error);
    return std::nullopt;
}

ProcessLife process_life(uint32_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno == EACCES ? ProcessLife::Hidden : ProcessLife::Gone, std::nullopt};
    ProcessLife life{ProcessLife::Running, std::nullopt};
    const std::optional<std::string> stat_text = read_proc_file(fd, "stat");
    const std::optional<ProcStat> stat = stat_text ? parse_proc_stat(*stat_text) : std::nullopt;
    if (!stat || stat->state == 'Z' || stat->state == 'X') {
        life.kind = ProcessLife::Gone;
    } else {
        char buffer[4096];
        const ssize_t length = readlinkat(fd, "exe", buffer, sizeof buffer);
        if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
            life.image_path = std::string(buffer, static_cast<size_t>(length));
    }
    close(fd);
    return life;
}

std::string own_program_path() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<size_t>(length));
}

uint32_t own_process_id() { return static_cast<uint32_t>(getpid()); }

void show_information_message(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void show_error_message(std::string_view text) { show_information_message(text); }
