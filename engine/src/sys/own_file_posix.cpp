/*
 * Reads a whole file into memory in 64 KiB chunks, following symbolic links, and reports open or
 * read failures with errno.
 */
#include "sys/own_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

Result<std::string> read_own_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{fmt::format("Could not open {}.", path), static_cast<uint32_t>(errno)};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return Error{fmt::format("Could not read {}.", path), static_cast<uint32_t>(code)};
        }
        // A read of zero bytes is the end of the file.
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}
