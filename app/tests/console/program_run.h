#pragma once
// Test helper: runs the built program (VARNOKE_EXE) as a console user does, with its standard
// output sent to a file and read back, or to an output that takes nothing, and gives its exit code.

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "base/wide.h"
#include "sys/process_facts.h"
#include "sys/win.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;
#endif

#include "scratch_folder.h"

struct ProgramRun {
    int code = -1;  // -1 when it did not start or did not end by itself
    std::string out;
};

namespace program_run {

#ifdef _WIN32
// Starts the program with the handle as its standard output and error and waits for it.
inline int run_with_output(const std::vector<std::string>& args, HANDLE output) {
    std::vector<std::string> line = {VARNOKE_EXE};
    line.insert(line.end(), args.begin(), args.end());
    std::wstring command = to_wide(quote_command_line(line));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(to_wide(VARNOKE_EXE).c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info))
        return -1;
    CloseHandle(info.hThread);
    const UniqueHandle process(info.hProcess);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) ? static_cast<int>(code) : -1;
}

inline SECURITY_ATTRIBUTES inherited() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }
#else
// Starts the program with the file opened as its standard output and error and waits for it.
inline int run_with_output(const std::vector<std::string>& args, const std::string& output, int flags) {
    std::vector<char*> argv = {const_cast<char*>(VARNOKE_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), flags, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, VARNOKE_EXE, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace program_run

// The program's run with its standard output (and standard error) in a file, read back.
inline ProgramRun run_program(const std::vector<std::string>& args) {
    const ScratchFolder scratch;
    const std::string path = scratch.file("out.txt");
    ProgramRun run;
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit = program_run::inherited();
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return run;
    run.code = program_run::run_with_output(args, file.get());
    file.reset();
#else
    run.code = program_run::run_with_output(args, path, O_WRONLY | O_CREAT | O_TRUNC);
#endif
    run.out = read_bytes(path);
    return run;
}

// The program's exit code when its standard output takes nothing: Linux's /dev/full (a full
// disk), on Windows a pipe whose reading end is closed (a reader that went away).
inline int run_program_into_failing_output(const std::vector<std::string>& args) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit = program_run::inherited();
    HANDLE reading = nullptr, writing = nullptr;
    if (!CreatePipe(&reading, &writing, &inherit, 0)) return -1;
    CloseHandle(reading);
    const UniqueHandle output(writing);
    return program_run::run_with_output(args, output.get());
#else
    return program_run::run_with_output(args, "/dev/full", O_WRONLY);
#endif
}
