// The Linux stand-in: the process is its /proc folder held open, so every read and every signal
// goes to the process that was checked, even once its pid is reused.
#include "sys/process_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "base/text.h"
#include "sys/accounts.h"
#include "sys/files.h"
#include "sys/login_environment.h"
#include "sys/procfs.h"

extern char** environ;

namespace {

int fd_of(const ProcessHandle& process) { return static_cast<int>(process.native()); }

ControlFailure failure_from_errno(int error) {
    const uint32_t code = static_cast<uint32_t>(error);
    if (error == ESRCH || error == ENOENT) return {FailureKind::Gone, code};
    if (error == EPERM || error == EACCES) return {FailureKind::Denied, code};
    return {FailureKind::Failed, code};
}

// The stat line read through the descriptor; error holds errno when it cannot be read.
std::optional<ProcStat> stat_of(int fd, int& error) {
    errno = 0;
    const auto text = read_proc_file(fd, "stat");
    const auto stat = text ? parse_proc_stat(*text) : std::nullopt;
    if (!stat) error = errno != 0 ? errno : EIO;
    return stat;
}

std::optional<ControlFailure> send_signal(const ProcessHandle& process, int signal) {
    if (syscall(SYS_pidfd_send_signal, fd_of(process), signal, nullptr, 0) == 0) return std::nullopt;
    return failure_from_errno(errno);
}

// The text after "key:" on its line of /proc/<pid>/status, trimmed of blanks and tabs.
std::optional<std::string> status_value(const ProcessHandle& process, std::string_view key) {
    const auto text = read_proc_file(fd_of(process), "status");
    if (!text) return std::nullopt;
    const std::string wanted = std::string(key) + ":";
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string_view line(text->data() + start, end - start);
        if (line.starts_with(wanted)) {
            std::string_view value = line.substr(wanted.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            return std::string(value);
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Runs `apply` on every thread of the process; a thread that ends meanwhile is skipped.
template <class Apply>
std::optional<ControlFailure> for_each_task(const ProcessHandle& process, Apply apply) {
    const int dir_fd = openat(fd_of(process), "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return failure_from_errno(errno);
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        const int error = errno;
        close(dir_fd);
        return failure_from_errno(error);
    }
    bool reached = false;
    std::optional<ControlFailure> failure;
    while (const dirent* entry = readdir(dir)) {
        const auto tid = parse_whole_number<int32_t>(entry->d_name);
        if (!tid || *tid <= 0) continue;
        if (apply(static_cast<pid_t>(*tid)) == 0) {
            reached = true;
        } else if (errno != ESRCH) {
            failure = failure_from_errno(errno);
            break;
        }
    }
    closedir(dir);
    if (failure) return failure;
    if (!reached) return ControlFailure{FailureKind::Gone, static_cast<uint32_t>(ESRCH)};
    return std::nullopt;
}

}  // namespace

CheckedProcess open_process_checked(uint32_t pid, uint64_t start_time, uint32_t) {
    if (pid == 0) return {ProcessHandle(), {FailureKind::Gone, 0}};
    const std::string folder = "/proc/" + std::to_string(pid);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {ProcessHandle(), failure_from_errno(errno)};
    ProcessHandle handle(fd);

    int error = 0;
    const auto stat = stat_of(fd, error);
    if (!stat) {
        const ControlFailure failure = failure_from_errno(error);
        // A start time that cannot be read back cannot be checked: do not act.
        if (failure.kind == FailureKind::Gone || start_time != 0) return {ProcessHandle(), failure};
        return {std::move(handle), {}};
    }
    if (start_time != 0 && proc_start_file_time(stat->start_ticks) != start_time)
        return {ProcessHandle(), {FailureKind::Gone, 0}};
    if (stat->state == 'Z' || stat->state == 'X') return {ProcessHandle(), {FailureKind::Gone, 0}};
    return {std::move(handle), {}};
}

std::optional<ControlFailure> terminate_process(const ProcessHandle& process, uint32_t) {
    // The kernel drops a kill sent to the init process (pid 1 of its namespace) from inside that
    // namespace, though the call succeeds: refuse it as an unprivileged caller is refused.
    int error = 0;
    const auto stat = stat_of(fd_of(process), error);
    if (stat && stat->pid == 1)
        return ControlFailure{FailureKind::Denied, static_cast<uint32_t>(EPERM)};
    return send_signal(process, SIGKILL);
}

std::optional<ControlFailure> wait_until_ended(const ProcessHandle& process, uint32_t timeout_ms) {
    // The signal is sent at once but takes effect later: ended is gone, or a zombie waiting to be
    // collected. An init process (pid 1 of its namespace) ignores it and never gets there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int error = 0;
        const auto stat = stat_of(fd_of(process), error);
        if (!stat) {
            if (error == ESRCH || error == ENOENT) return std::nullopt;
            return failure_from_errno(error);
        }
        if (stat->state == 'Z' || stat->state == 'X') return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return ControlFailure{FailureKind::Failed, ETIMEDOUT};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<ControlFailure> suspend_process(const ProcessHandle& process) { return send_signal(process, SIGSTOP); }

std::optional<ControlFailure> resume_process(const ProcessHandle& process) { return send_signal(process, SIGCONT); }

std::optional<AffinityMasks> read_affinity(const ProcessHandle& process) {
    const auto allowed = status_value(process, "Cpus_allowed_list");
    const auto online = read_file_shared("/sys/devices/system/cpu/online");
    if (!allowed || !online.ok()) return std::nullopt;
    return affinity_from_cpu_lists(*allowed, *online);
}

std::optional<ControlFailure> set_affinity(const ProcessHandle& process, uint64_t mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
    return for_each_task(process, [&](pid_t tid) { return sched_setaffinity(tid, sizeof set, &set); });
}

uint32_t read_priority_class(const ProcessHandle& process) {
    int error = 0;
    const auto stat = stat_of(fd_of(process), error);
    return stat ? priority_class_for_nice(stat->nice) : 0;
}

std::optional<ControlFailure> set_priority_class(const ProcessHandle& process, uint32_t priority_class) {
    const int nice = nice_for_priority_class(priority_class);
    return for_each_task(process, [&](pid_t tid) { return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice); });
}

std::optional<NiceReadings> read_nice_readings(const ProcessHandle& process) {
    int error = 0;
    const auto stat = stat_of(fd_of(process), error);
    rlimit limit{};
    if (!stat || stat->pid == 0 || prlimit(static_cast<pid_t>(stat->pid), RLIMIT_NICE, nullptr, &limit) != 0)
        return std::nullopt;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, caps) != 0) return std::nullopt;
    const bool may_set_any = (caps[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
    return NiceReadings{may_set_any, limit.rlim_cur, stat->nice};
}

bool process_is_elevated(const ProcessHandle& process) {
    // "Uid:" gives the real, effective, saved and file-system user ids.
    const auto uids = status_value(process, "Uid");
    if (!uids) return false;
    const size_t start = uids->find_first_of(" \t");
    if (start == std::string::npos) return false;
    const size_t first = uids->find_first_not_of(" \t", start);
    const size_t end = uids->find_first_of(" \t", first);
    return first != std::string::npos && uids->substr(first, end - first) == "0";
}

std::optional<std::string> read_process_parameters(const ProcessHandle& process) {
    char buffer[4096];
    const ssize_t length = readlinkat(fd_of(process), "cwd", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

namespace {

// What the two forked processes of start_process report through their pipe: the started pid, or
// the errno of a step that failed. One write of a record this small is never split.
struct StartReport {
    int32_t failed = 0;  // 1: value is an errno
    int32_t value = 0;
};

void report_start(int fd, StartReport report) { (void)!write(fd, &report, sizeof report); }

// A list as execve takes it, the arguments or the environment; it points into the strings.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> start_arguments(const std::string& path, const std::string& command_line) {
    std::vector<std::string> args = split_command_line(command_line);
    if (args.empty()) args.push_back(path);
    return args;
}

// Sets the user, group and groups of a forked child through raw system calls, which take no
// lock between fork and exec: groups first, then the group, then the user (real, effective and
// saved alike, so that none can be taken back); false when one is refused.
bool become(const RunAs& run_as, const std::vector<gid_t>& groups) {
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0 &&
           syscall(SYS_setresgid, run_as.gid, run_as.gid, run_as.gid) == 0 &&
           syscall(SYS_setresuid, run_as.uid, run_as.uid, run_as.uid) == 0;
}

// Whether the path is a file or folder of that user.
bool owned_by(const char* path, uint32_t uid) {
    struct stat info {};
    return path && stat(path, &info) == 0 && info.st_uid == uid;
}

// The highest file descriptor number, plus one, that this process may hold.
rlim_t open_file_limit() {
    struct rlimit limit {};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
}

// Every descriptor above the standard three closes at the exec: the program gets none of the
// files, pipes or sockets Varnoke holds or was given, least of all as another user. Safe after
// a fork; the loop serves kernels before 5.11.
void close_others_on_exec(rlim_t open_limit) {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (rlim_t fd = 3; fd < open_limit; ++fd) {
        const int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

// The environment of a program started as another user: that user's own (login_environment).
std::vector<std::string> environment_of(const RunAs& run_as) {
    LoginReadings readings;
    readings.uid = run_as.uid;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(run_as.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        readings.entry = LoginEntry{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : "",
                                    found->pw_shell ? found->pw_shell : ""};
    for (char** variable = environ; *variable; ++variable) readings.ours.emplace_back(*variable);
    const std::string runtime = "/run/user/" + std::to_string(run_as.uid);
    struct stat info {};
    readings.runtime_folder =
        stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == run_as.uid;
    readings.xauthority_users = owned_by(getenv("XAUTHORITY"), run_as.uid);
    return login_environment(readings);
}

// Windows starts it as a child of the desktop shell. Here it gets a session of its own, and a
// middle process that ends at once hands it to init (or the session's reaper), so it is never
// ours: not listed under Varnoke, and not ended with it. With run_as, the program becomes that
// user before its folder is entered and it runs, with that user's environment; otherwise it
// gets ours.
Result<uint32_t> start_detached(const std::string& path, const std::string& command_line,
                                const std::optional<std::string>& folder, const RunAs* run_as) {
    std::vector<std::string> args = start_arguments(path, command_line);
    const std::vector<char*> argv = argv_of(args);
    std::vector<std::string> variables = run_as ? environment_of(*run_as) : std::vector<std::string>();
    const std::vector<char*> envp = argv_of(variables);
    const auto failed = [](int error) {
        return Error{"The program could not be started.", static_cast<uint32_t>(error)};
    };
    // Everything the children use is made before the fork.
    const std::vector<gid_t> groups = run_as ? std::vector<gid_t>(run_as->groups.begin(), run_as->groups.end())
                                             : std::vector<gid_t>();

    // Closed in the program by its exec; only what is safe after a fork runs in the children.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return failed(errno);
    // The program holds none of our standard handles, as one the shell starts holds none of ours:
    // a console mode's output ends when the mode does.
    const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_device < 0) {
        const int error = errno;
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return failed(error);
    }
    const rlim_t open_limit = open_file_limit();
    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        close(null_device);
        return failed(error);
    }
    if (middle == 0) {
        setsid();
        const pid_t pid = fork();
        if (pid == 0) {
            // Signals a console mode holds off while it acts are not held off in the program.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int fd = 0; fd <= 2; ++fd) dup2(null_device, fd);
            close_others_on_exec(open_limit);
            if ((!run_as || become(*run_as, groups)) && (!folder || chdir(folder->c_str()) == 0))
                execve(path.c_str(), argv.data(), run_as ? envp.data() : environ);
            report_start(pipe_ends[1], {1, errno});
            _exit(127);
        }
        report_start(pipe_ends[1], pid < 0 ? StartReport{1, errno} : StartReport{0, pid});
        _exit(0);
    }
    close(pipe_ends[1]);
    close(null_device);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Read until both children closed the pipe: the middle one by ending, the program by its exec.
    std::optional<uint32_t> started;
    std::optional<int> error;
    StartReport report;
    for (;;) {
        const ssize_t got = read(pipe_ends[0], &report, sizeof report);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof report)) break;
        if (report.failed) error = report.value;
        else started = static_cast<uint32_t>(report.value);
    }
    close(pipe_ends[0]);
    if (error) return failed(*error);
    if (!started) return failed(ECHILD);
    return *started;
}

}  // namespace

Result<uint32_t> start_process(const std::string& path, const std::string& command_line,
                               const std::optional<std::string>& folder, bool) {
    return start_detached(path, command_line, folder, nullptr);
}

Result<uint32_t> start_process_as(const std::string& path, const std::string& command_line,
                                  const std::optional<std::string>& folder, const RunAs& run_as) {
    // Never root; and -1, which the system calls take as "leave it as it is", is no user or group.
    constexpr uint32_t unchanged = static_cast<uint32_t>(-1);
    if (run_as.uid == 0 || run_as.uid == unchanged || run_as.gid == unchanged ||
        std::find(run_as.groups.begin(), run_as.groups.end(), unchanged) != run_as.groups.end())
        return Error{"The program could not be started.", static_cast<uint32_t>(EPERM)};
    // Nor with a group its user's account entries do not give it.
    const std::optional<std::vector<uint32_t>> account = account_groups(run_as.uid);
    if (!account || !groups_given(run_as, *account))
        return Error{"Its user's account does not give it the groups it would run with.", static_cast<uint32_t>(EPERM)};
    return start_detached(path, command_line, folder, &run_as);
}

std::optional<RunAs> process_run_as(const ProcessHandle& process) {
    const auto status = read_proc_file(fd_of(process), "status");
    return status ? proc_run_as(*status) : std::nullopt;
}

std::optional<RestartAccounts> read_restart_accounts(const ProcessHandle&) { return std::nullopt; }

// Every program started here is handed to init, as Windows hands it to the shell.
bool desktop_shell_runs() { return true; }

bool desktop_shell_elevated() { return true; }

Result<uint32_t> start_under_shell(const std::string& path, const std::string& command_line,
                                   const std::optional<std::string>& folder, bool) {
    return start_process(path, command_line, folder, false);
}

namespace {

// Starts the program as our child, in folder when one is given.
Result<pid_t> spawn_child(const std::string& path, const std::string& command_line,
                          const std::optional<std::string>& folder) {
    std::vector<std::string> args = start_arguments(path, command_line);
    const std::vector<char*> argv = argv_of(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    // It shares our standard handles and nothing else we hold.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signals a console mode holds off while it acts are not held off in the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return Error{"The program could not be started.", static_cast<uint32_t>(error)};
    return pid;
}

// Collects the child when it ends, so that it does not stay behind as a zombie.
void collect_when_ended(pid_t pid) {
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

Result<uint32_t> start_hidden_process(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder, bool) {
    const Result<pid_t> pid = spawn_child(path, command_line, folder);
    if (!pid) return pid.error();
    // Our own helper stays our child, for its caller to wait for.
    collect_when_ended(*pid);
    return static_cast<uint32_t>(*pid);
}

Result<uint32_t> start_helper_as_user(const std::string& path, const std::string& command_line,
                                      const std::optional<std::string>& folder) {
    return start_hidden_process(path, command_line, folder, false);
}

Result<uint32_t> run_helper_as_user(const std::string& path, const std::string& command_line,
                                    const std::optional<std::string>& folder, uint32_t timeout_ms) {
    const Result<pid_t> spawned = spawn_child(path, command_line, folder);
    if (!spawned) return spawned.error();
    const pid_t pid = *spawned;
    for (uint32_t waited = 0;; waited += 20) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
            return Error{"The helper ended without an exit code.", ECHILD};
        }
        if (ended < 0 && errno != EINTR) return Error{"The helper could not be waited for.", static_cast<uint32_t>(errno)};
        if (waited >= timeout_ms) {
            collect_when_ended(pid);
            return Error{"The helper did not end in time.", ETIMEDOUT};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool post_close_message(WindowHandle) { return false; }

Result<void> wait_for_process_end(uint32_t pid, uint32_t timeout_ms) {
    for (uint32_t waited = 0;; waited += 50) {
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return {};
        if (timeout_ms != wait_without_end_ms && waited >= timeout_ms)
            return Error{"The program did not end in time.", ETIMEDOUT};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void end_own_process_now(uint32_t code) {
    std::fflush(nullptr);
    _exit(static_cast<int>(code));
}
