#include "sys/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "sys/env.h"
#include "sys/files.h"

extern char** environ;

void shell_open(const std::string& path, bool select_in_folder) {
    // xdg-open cannot select a file, so the folder opens instead.
    std::string target = select_in_folder ? parent_folder(path) : path;
    if (target.empty()) target.assign(1, '.');
    char program[] = "xdg-open";
    char* argv[] = {program, target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return;
    // Reap it without making the caller wait.
    try {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
    }
}
