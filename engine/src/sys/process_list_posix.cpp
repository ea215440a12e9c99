// The Linux stand-in: the process list from /proc.
#include "sys/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

#include "sys/procfs.h"

namespace {

// Owns a descriptor of an open /proc folder.
class Folder {
public:
    Folder(int parent, const char* name) : fd_(openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::optional<uint32_t> number_name(const char* name) {
    uint32_t value = 0;
    const char* end = name + std::strlen(name);
    const auto [at, ec] = std::from_chars(name, end, value);
    return ec == std::errc() && at == end ? std::optional(value) : std::nullopt;
}

// Calls f(name) for each entry of the folder below `parent`, "." and ".." left out.
template <class F>
void for_each_entry(int parent, const char* name, F f) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) f(e->d_name);
    }
    closedir(dir);
}

std::optional<ProcStat> stat_of(int folder) {
    const auto text = read_proc_file(folder, "stat");
    return text ? parse_proc_stat(*text) : std::nullopt;
}

uint64_t status_bytes(const std::optional<std::string>& status, std::string_view key) {
    return status ? proc_field(*status, key).value_or(0) * 1024 : 0;
}

uint64_t anonymous_bytes(int folder) {
    static const uint64_t page_bytes = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<uint64_t>(value) : uint64_t{4096};
    }();
    const auto statm = read_proc_file(folder, "statm");
    return statm ? statm_anonymous_bytes(*statm, page_bytes).value_or(0) : 0;
}

// The files a process holds open: Linux (from 6.2 on) gives their count as the size of its fd
// folder, which costs far less than listing it; older kernels give 0 there, and the folder is
// listed.
uint32_t open_file_count(int folder) {
    struct stat info {};
    if (fstatat(folder, "fd", &info, 0) == 0 && info.st_size > 0) return static_cast<uint32_t>(info.st_size);
    uint32_t count = 0;
    for_each_entry(folder, "fd", [&](const char*) { ++count; });
    return count;
}

// A stopped process is suspended only when every one of its threads is stopped.
bool all_threads_stopped(int folder) {
    bool all = true;
    bool any = false;
    for_each_entry(folder, "task", [&](const char* tid) {
        const Folder task(folder, (std::string("task/") + tid).c_str());
        const auto stat = task ? stat_of(task.fd()) : std::nullopt;
        if (!stat) return;
        any = true;
        all = all && stat->state == 'T';
    });
    return any && all;
}

ThreadRow thread_row(int task_folder, uint32_t tid, const ProcStat& stat) {
    ThreadRow row;
    row.tid = tid;
    row.kernel_time = proc_ticks_to_100ns(stat.stime);
    row.user_time = proc_ticks_to_100ns(stat.utime);
    row.create_time = proc_start_file_time(stat.start_ticks);
    row.base_priority = base_priority_from_nice(stat.nice);
    row.priority = row.base_priority;
    // In NT terms: running, waiting, or waiting because suspended.
    row.state = stat.state == 'R' ? 2 : 5;
    row.wait_reason = stat.state == 'T' ? 5 : 0;
    const auto status = read_proc_file(task_folder, "status");
    if (status) {
        const uint64_t switches = proc_field(*status, "voluntary_ctxt_switches").value_or(0) +
                                  proc_field(*status, "nonvoluntary_ctxt_switches").value_or(0);
        row.context_switches = static_cast<uint32_t>(switches);
    }
    return row;
}

ProcessDetail detail_of(int folder, const ProcessReading& p, const ProcStat& stat, const std::optional<std::string>& io) {
    const auto status = read_proc_file(folder, "status");
    ProcessDetail d;
    d.pid = p.pid;
    d.start_time = p.start_time;
    d.virtual_size = status_bytes(status, "VmSize");
    d.peak_virtual_size = status_bytes(status, "VmPeak");
    d.working_set = status_bytes(status, "VmRSS");
    d.peak_working_set = status_bytes(status, "VmHWM");
    d.kernel_time = proc_ticks_to_100ns(stat.stime);
    d.user_time = proc_ticks_to_100ns(stat.utime);
    if (io) {
        d.read_ops = proc_field(*io, "syscr").value_or(0);
        d.write_ops = proc_field(*io, "syscw").value_or(0);
    }
    d.thread_count = p.threads;
    d.handle_count = p.handles;
    d.session_id = p.session_id;
    d.page_faults = static_cast<uint32_t>(stat.minor_faults + stat.major_faults);
    d.hard_faults = static_cast<uint32_t>(stat.major_faults);
    d.base_priority = p.base_priority;
    for_each_entry(folder, "task", [&](const char* name) {
        const auto tid = number_name(name);
        const Folder task(folder, (std::string("task/") + name).c_str());
        const auto task_stat = task ? stat_of(task.fd()) : std::nullopt;
        if (tid && task_stat) d.threads.push_back(thread_row(task.fd(), *tid, *task_stat));
    });
    return d;
}

}  // namespace

ProcessList read_process_list(ProcessListBuffer&, std::optional<uint32_t> details_pid) {
    ProcessList list;
    const Folder proc(AT_FDCWD, "/proc");
    if (!proc) return list;
    for_each_entry(proc.fd(), ".", [&](const char* name) {
        const auto pid = number_name(name);
        if (!pid || *pid == 0) return;
        const Folder folder(proc.fd(), name);
        const auto stat = folder ? stat_of(folder.fd()) : std::nullopt;
        if (!stat) return;  // ended while the list was read
        if (is_kernel_thread(*stat)) return;

        ProcessReading p;
        p.pid = *pid;
        // comm may be cut or name a memory file: the name comes from the program file, or else
        // from the command line, which is read only when it can help.
        const auto exe = read_proc_link(folder.fd(), "exe");
        const auto exe_path = exe ? exe_link_path(*exe) : std::nullopt;
        std::optional<std::string> cmdline;
        if (!exe_path && comm_is_partial(stat->comm)) cmdline = read_proc_file(folder.fd(), "cmdline");
        p.name = proc_image_name(stat->comm, exe_path, cmdline.value_or(""));
        p.parent_pid = windows_parent_pid(stat->parent_pid);
        const auto session = read_proc_file(folder.fd(), "sessionid");
        p.session_id = session ? login_session_id(*session) : 0;
        p.start_time = proc_start_file_time(stat->start_ticks);
        p.cpu_time = proc_ticks_to_100ns(stat->utime + stat->stime);
        p.threads = stat->threads;
        p.base_priority = base_priority_from_nice(stat->nice);
        p.private_bytes = anonymous_bytes(folder.fd());
        const auto io = read_proc_file(folder.fd(), "io");
        if (io) {
            const uint64_t read = proc_field(*io, "rchar").value_or(0);
            p.write_bytes = proc_field(*io, "wchar").value_or(0);
            p.io_bytes = read + p.write_bytes;
        }
        p.handles = open_file_count(folder.fd());
        p.suspended = stat->state == 'T' && all_threads_stopped(folder.fd());

        if (details_pid && *details_pid == p.pid) list.detail = detail_of(folder.fd(), p, *stat, io);
        list.processes.push_back(std::move(p));
    });
    return list;
}
