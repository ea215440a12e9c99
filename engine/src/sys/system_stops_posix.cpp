#include "sys/system_stops.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Written only by the handler; set once, before the handler is installed.
int stop_pipe_write_end = -1;

void write_stop_byte(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a stop: the byte is not needed.
    [[maybe_unused]] const ssize_t written = ::write(stop_pipe_write_end, &byte, 1);
    errno = saved;
}

void pass_over(int) {}

}  // namespace

// Caught by a handler that does nothing rather than set to SIG_IGN, which the programs Varnoke
// starts would inherit: a caught signal goes back to its default at exec.
void ignore_file_size_signal() {
    struct sigaction action {};
    action.sa_handler = pass_over;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

std::optional<int> catch_stop_signals() {
    if (stop_pipe_write_end >= 0) return std::nullopt;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::nullopt;
    stop_pipe_write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = write_stop_byte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
    return ends[0];
}

void drain_stop_signals(int fd) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

bool session_ending(const void*) { return false; }
