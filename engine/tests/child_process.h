#pragma once
// Test helper: starts a helper program that sits beside the test binary, and waits for it
// (keep them in a std::deque: a ChildProcess does not move). A RunningChild is killed when it
// goes, unless something ended it first.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process_id.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"
#include "wait_until.h"

#ifdef _WIN32
#include <windows.h>

#include "sys/win.h"
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;
#endif

#ifdef VARNOKE_SPINNER
// The spinner's path as the system names it: under Wine on drive Z:, which maps to "/".
inline std::string spinner_path() {
#ifdef _WIN32
    std::string path = "Z:" VARNOKE_SPINNER;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
#else
    return std::filesystem::canonical(VARNOKE_SPINNER).string();
#endif
}
#endif

// A process's identity now: its pid and start time (0 when that cannot be read).
inline ProcessId process_identity(uint32_t pid) {
    const ProcessHandle process = open_process_for_query(pid);
    return {pid, process ? process_start_time(process).value_or(0) : 0};
}

// Whether children start at the normal priority class: not when the tests themselves run at a
// lowered priority (nice), which children inherit.
inline bool children_start_at_normal_priority() {
    const ProcessHandle own = open_process_for_query(current_process_id());
    return own && read_priority_class(own) == normal_priority_class;
}

// Whether the spinner with this pid has reached its main. Under Wine a new process's
// parameters are written, then made again before its program runs: its command line may read,
// then read as nothing, then read for good. Natively a spawn returns once the child runs its
// program.
inline bool spinner_runs(uint32_t pid) {
#ifdef _WIN32
    const std::wstring mark = L"Local\\varnoke-spinner-" + std::to_wstring(pid);
    const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, mark.c_str());
    if (event) CloseHandle(event);
    return event != nullptr;
#else
    (void)pid;
    return true;
#endif
}

// The identity of a spinner child once it runs, its command line read for good.
inline ProcessId started_identity(uint32_t pid) {
    wait_until([pid] {
        const ProcessHandle process = open_process_for_query(pid);
        return process && spinner_runs(pid) && process_command_line(process);
    });
    return process_identity(pid);
}

// Holds a child to the lowest `count` of the cores this test may use, as a user starting it held
// to them would; the mask set (with fewer cores where the test may use fewer), or 0 when it
// could not be set.
inline uint64_t hold_to_cores(const ProcessId& id, int count) {
    const ProcessHandle own = open_process_for_query(current_process_id());
    const std::optional<AffinityMasks> masks = own ? read_affinity(own) : std::nullopt;
    const CheckedProcess child = open_process_checked(id.pid, id.start_time, process_set_information);
    if (!masks || !child) return 0;
    uint64_t mask = 0;
    uint64_t left = masks->process & masks->system;
    for (int taken = 0; taken < count && left != 0; ++taken) {
        mask |= left & (~left + 1);  // the lowest core left
        left &= left - 1;
    }
    return mask != 0 && !set_affinity(child.handle, mask) ? mask : 0;
}

// The full path of the program name in the test binary's own folder.
inline std::string helper_program(const std::string& name) {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD got = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    std::string self = from_wide(std::wstring_view(buffer, got));
    return self.substr(0, self.find_last_of("\\/") + 1) + name;
#else
    char buffer[PATH_MAX] = {};
    const ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self(buffer, got > 0 ? static_cast<size_t>(got) : 0);
    return self.substr(0, self.find_last_of('/') + 1) + name;
#endif
}

// Says on stderr why a child did not start, for the failure that follows: the system's error code
// (GetLastError on Windows, errno here).
inline void report_start_failure(const std::string& program, uint32_t error) {
    std::fprintf(stderr, "Could not start %s: error %u\n", program.c_str(), static_cast<unsigned>(error));
}

#ifdef _WIN32
// CreateProcessW, tried again when the new process died in Wine's own start-up before it ran
// (ERROR_INTERNAL_ERROR: now and then under load), which says nothing of the test.
inline bool create_test_process(const std::string& program, const wchar_t* application, const std::wstring& command,
                                const wchar_t* folder, PROCESS_INFORMATION& info) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = command;  // CreateProcessW may change it
        if (CreateProcessW(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &info))
            return true;
        const DWORD error = GetLastError();
        report_start_failure(program, error);
        if (error != ERROR_INTERNAL_ERROR) return false;
    }
    return false;
}
#endif

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
        std::string command = "\"" + program + "\"";
        for (const std::string& arg : args) command += " \"" + arg + "\"";
        PROCESS_INFORMATION info{};
        if (create_test_process(program, nullptr, to_wide(command), nullptr, info)) {
            CloseHandle(info.hThread);
            process_ = UniqueHandle(info.hProcess);
        }
#else
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (const int error = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0) {
            pid_ = -1;
            report_start_failure(program, static_cast<uint32_t>(error));
        }
#endif
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { wait(); }

    uint32_t pid() const {
#ifdef _WIN32
        return process_ ? GetProcessId(process_.get()) : 0;
#else
        return pid_ > 0 ? static_cast<uint32_t>(pid_) : 0;
#endif
    }

    bool started() const {
#ifdef _WIN32
        return static_cast<bool>(process_);
#else
        return pid_ > 0;
#endif
    }

    // The exit code; -1 when the program did not start or did not end normally.
    int wait() {
#ifdef _WIN32
        if (!process_) return exit_code_;
        WaitForSingleObject(process_.get(), INFINITE);
        DWORD code = 0;
        exit_code_ = GetExitCodeProcess(process_.get(), &code) ? static_cast<int>(code) : -1;
        process_.reset();
#else
        if (pid_ <= 0) return exit_code_;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
#endif
        return exit_code_;
    }

private:
#ifdef _WIN32
    UniqueHandle process_;
#else
    pid_t pid_ = -1;
#endif
    int exit_code_ = -1;
};

// A child started with its own command line and, optionally, its own working folder; killed
// when it goes. program is the full path; args[0] is the program as the command line names it.
class RunningChild {
public:
    RunningChild(const std::string& program, const std::vector<std::string>& args,
                 const std::optional<std::string>& folder = std::nullopt) {
#ifdef _WIN32
        const std::wstring wide_program = to_wide(program);
        const std::wstring wide_folder = folder ? to_wide(*folder) : std::wstring();
        PROCESS_INFORMATION info{};
        if (create_test_process(program, wide_program.c_str(), to_wide(quote_command_line(args)),
                                folder ? wide_folder.c_str() : nullptr, info)) {
            CloseHandle(info.hThread);
            process_ = UniqueHandle(info.hProcess);
            pid_ = info.dwProcessId;
        }
#else
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
        pid_t pid = 0;
        if (const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ); error == 0)
            pid_ = static_cast<uint32_t>(pid);
        else
            report_start_failure(program, static_cast<uint32_t>(error));
        posix_spawn_file_actions_destroy(&actions);
#endif
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() {
#ifdef _WIN32
        if (process_) TerminateProcess(process_.get(), 99);
#else
        if (pid_ != 0 && !ended_) kill(static_cast<pid_t>(pid_), SIGKILL);
#endif
        wait();
    }

    uint32_t pid() const { return pid_; }

    // Waits for it to end: its exit code on Windows; on Linux the signal that ended it, or -1.
    int wait() {
#ifdef _WIN32
        if (process_) {
            WaitForSingleObject(process_.get(), static_cast<DWORD>(std::chrono::milliseconds(generous_wait).count()));
            DWORD code = 0;
            result_ = GetExitCodeProcess(process_.get(), &code) ? static_cast<int>(code) : -1;
            process_.reset();
        }
#else
        if (pid_ != 0 && !ended_) {
            int status = 0;
            while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
            }
            result_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            ended_ = true;
        }
#endif
        return result_;
    }

private:
    uint32_t pid_ = 0;
    int result_ = -1;
#ifdef _WIN32
    UniqueHandle process_;
#else
    bool ended_ = false;
#endif
};

#ifdef VARNOKE_SPINNER
// The pid of a spinner that was killed and waited for: a writer that is gone (0 when none
// started). Until the system gives the pid to another process, none has it.
inline uint32_t ended_process_id() {
    RunningChild killed(spinner_path(), {spinner_path(), "60"});
    return killed.pid();
}
#endif
