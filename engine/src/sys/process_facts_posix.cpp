// The Linux stand-in: a process's facts from its /proc folder.
#include "sys/process_facts.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/text.h"
#include "sys/procfs.h"

namespace {
int pidfd_of(const ProcessHandle& process) { return static_cast<int>(process.native()); }
}  // namespace

void ProcessHandle::reset() {
    if (native_ != none) close(static_cast<int>(native_));
    native_ = none;
}

ProcessHandle open_process_for_query(uint32_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? ProcessHandle(fd) : ProcessHandle();
}

std::optional<uint64_t> process_start_time(const ProcessHandle& process) {
    const auto text = read_proc_file(pidfd_of(process), "stat");
    const auto stat = text ? parse_proc_stat(*text) : std::nullopt;
    if (!stat) return std::nullopt;
    return proc_start_file_time(stat->start_ticks);
}

std::optional<uint32_t> process_exit_code(const ProcessHandle& process) {
    constexpr uint32_t still_active = 259;
    const auto text = read_proc_file(pidfd_of(process), "stat");
    const auto stat = text ? parse_proc_stat(*text) : std::nullopt;
    if (!stat) return std::nullopt;
    if (stat->state != 'Z' && stat->state != 'X') return still_active;
    const auto pid = parse_whole_number<uint32_t>(std::string_view(*text).substr(0, text->find(' ')));
    if (!pid || *pid == 0) return std::nullopt;
    // Asks without reaping, so the child's own waiter still gets it; ECHILD for others' processes.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(*pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return std::nullopt;
    if (info.si_code != CLD_EXITED) return std::nullopt;
    return static_cast<uint32_t>(info.si_status);
}

std::optional<std::string> process_image_path(const ProcessHandle& process) {
    const auto link = read_proc_link(pidfd_of(process), "exe");
    return link ? exe_link_path(*link) : std::nullopt;
}

std::optional<std::string> process_command_line(const ProcessHandle& process) {
    const auto text = read_proc_file(pidfd_of(process), "cmdline");
    if (!text || text->size() > 0x100000) return std::nullopt;
    const std::vector<std::string> args = proc_cmdline_arguments(*text);
    if (args.empty()) return std::nullopt;
    return quote_command_line(args);
}

// The init process stands for the processes Windows marks critical: ending it brings the
// system down (and the kernel ignores the signal where it is a namespace's own init).
bool process_is_critical(const ProcessHandle& process) {
    const auto text = read_proc_file(pidfd_of(process), "stat");
    if (!text) return false;
    return parse_whole_number<uint32_t>(std::string_view(*text).substr(0, text->find(' '))) == 1u;
}
