#include "sys/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "sys/env.h"
#include "sys/files.h"

extern char** environ;

Result<uint32_t> shell_open(OpenKind kind, const std::string& path) {
    if (!open_command(kind, path, "C:\\Windows", "C:\\Windows\\System32")) return Error{"Varnoke does not open that.", 0};
    // xdg-open cannot select a file, so the folder opens instead.
    std::string target = kind == OpenKind::InFolder ? parent_folder(path) : path;
    if (target.empty()) target.assign(1, '.');
    char program[] = "xdg-open";
    char* argv[] = {program, target.data(), nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); error != 0)
        return Error{"Varnoke could not start xdg-open.", static_cast<uint32_t>(error)};
    // Reap it without making the caller wait.
    try {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
    }
    return static_cast<uint32_t>(pid);
}
