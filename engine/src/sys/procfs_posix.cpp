/*
 * Linux-only readers over /proc: whole files and link targets under an open folder, plus the
 * conversion of clock ticks to 100 ns units and to Windows file times. The tick rate and the boot
 * time are each read once and kept in function statics.
 */
#include "sys/procfs.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/times.h"

std::optional<std::string> read_proc_file(int dir_fd, const char* name) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        // Reads 4096-byte chunks until read returns 0; an error drops the text read so far.
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

std::optional<std::string> read_proc_link(int dir_fd, const char* name) {
    char buffer[4096];
    const ssize_t length = readlinkat(dir_fd, name, buffer, sizeof buffer);
    // A target that fills the whole buffer may be cut, so it gives none, as does an empty one.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

uint64_t proc_ticks_to_100ns(uint64_t ticks) {
    static const uint64_t hz = [] {
        const long value = sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<uint64_t>(value) : uint64_t{100};
    }();
    // Whole seconds and the remainder are scaled apart so ticks * 10'000'000 cannot overflow; at
    // 100 Hz, 250 ticks give 20'000'000 + 5'000'000 = 25'000'000.
    return ticks / hz * 10'000'000 + ticks % hz * 10'000'000 / hz;
}

uint64_t proc_start_file_time(uint64_t start_ticks) {
    // The boot time ("btime" of /proc/stat) is read once: it does not change while the PC runs.
    static const uint64_t boot = [] {
        const auto stat = read_proc_file(AT_FDCWD, "/proc/stat");
        const auto seconds = stat ? proc_field(*stat, "btime") : std::nullopt;
        // When btime cannot be read, the boot time falls back to the Unix epoch.
        return unix_epoch_file_time + seconds.value_or(0) * 10'000'000;
    }();
    return boot + proc_ticks_to_100ns(start_ticks);
}
