// The Linux stand-in: the process list from /proc.
#include "sys/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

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

uint64_t page_bytes() {
    static const uint64_t bytes = [] {
        const long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<uint64_t>(value) : uint64_t{4096};
    }();
    return bytes;
}

// "<pid>/<file>", a path under /proc, written into `path`.
const char* proc_path(char (&path)[32], uint32_t pid, const char* file) {
    char* const end = std::to_chars(path, path + 11, pid).ptr;
    *end = '/';
    std::strncpy(end + 1, file, static_cast<size_t>(path + sizeof path - end - 1));
    path[sizeof path - 1] = '\0';
    return path;
}

// The files a process holds open: Linux (from 6.2 on) gives their count as the size of its fd
// folder, which costs far less than listing it; older kernels give 0 there, and the folder
// (`fd_path` under /proc) is listed.
uint32_t listed_file_count(int proc, const char* fd_path) {
    uint32_t count = 0;
    for_each_entry(proc, fd_path, [&](const char*) { ++count; });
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
    // In NT terms: running, waiting, or waiting because suspended; a sleeping thread waits as a
    // program's own wait does (UserRequest), never inside the system's executive.
    row.state = stat.state == 'R' ? 2 : 5;
    row.wait_reason = stat.state == 'T' ? 5 : 6;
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

// How many descriptors the reader holds open at most: half of what this process may open,
// less a margin, so the rest of the program always has room.
size_t descriptor_budget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    constexpr rlim_t margin = 256;
    return limit.rlim_cur > margin ? static_cast<size_t>((limit.rlim_cur - margin) / 2) : 0;
}

// A file of one process's /proc folder, held open between passes while the budget allows:
// /proc makes the text afresh on every read from its start, and a file held open reads its own
// process only (once that has ended, reads fail), so a reused pid never reads as the old one.
struct KeptFile {
    int fd = -1;
};

}  // namespace

// A process seen before: what does not change while it runs, and its files.
struct KnownProcess {
    uint64_t start_ticks = 0;
    std::string comm;
    std::optional<std::string> name;
    uint32_t session_id = 0;
    bool kernel_thread = false;
    uint64_t seen_pass = 0;
    std::optional<clockid_t> clock;  // of its processor time
    ProcActivity activity;  // as the last pass that read its stat line found it
    // The stat line's figures as the last pass that read it found them, and the start of the
    // parent it named then, when that was listed before it.
    uint32_t parent_pid = 0;
    uint64_t parent_start_ticks = 0;
    uint64_t cpu_ticks = 0;
    // The figures of the last pass that read them.
    uint64_t private_bytes = 0;
    uint64_t io_bytes = 0;
    uint64_t write_bytes = 0;
    bool io_known = false;
    uint32_t handles = 0;
    // Held open: a kernel thread's run tally, whose reading shows it still runs; the stat line;
    // the fd folder, which costs the kernel no buffer; the memory of a process idle, read every
    // pass in place of its stat line; and the I/O figures of a process that runs. Other memory
    // and I/O figures, read only when they may have changed, are opened each time.
    KeptFile schedstat, stat, fds, statm, io;
};

// A process of this pass with its processor time, read before its stat line.
struct Timed {
    uint32_t pid;
    KnownProcess* known;
    std::optional<uint64_t> run_ns;
    bool idle;  // has not run since the last pass read its stat line (see proc_idle_since)
};

struct ProcfsMemory {
    std::unordered_map<uint32_t, KnownProcess> known;
    size_t budget = descriptor_budget();
    size_t kept = 0;  // descriptors held open
    uint64_t pass = 0;
    std::vector<char> bytes;
    std::vector<uint32_t> pids;          // this pass's, in /proc's order
    std::vector<KnownProcess*> listed;   // this pass's processes, in list order
    // Of each listed process, which figures are read again (its memory; its I/O and open
    // files), and which files of them are held open: the memory of a process idle, the I/O of
    // one that ran since the previous pass.
    struct Stale {
        bool memory;
        bool run;
        bool hold_statm;
        bool hold_io;
    };
    std::vector<Stale> stale;
    std::vector<Timed> timed;
    std::string_view text;  // the last file read, in `bytes`

    ProcfsMemory() = default;
    ProcfsMemory(const ProcfsMemory&) = delete;
    ProcfsMemory& operator=(const ProcfsMemory&) = delete;
    ~ProcfsMemory() {
        for (auto& [pid, process] : known) release(process);
    }

    void release(KnownProcess& process) {
        for (KeptFile* file : {&process.schedstat, &process.stat, &process.fds, &process.statm, &process.io}) {
            if (file->fd >= 0) {
                close(file->fd);
                --kept;
                file->fd = -1;
            }
        }
    }

    // Opens `path` (under /proc) for `file` unless it is open; false when it cannot be opened.
    // A descriptor not to be kept, or beyond the budget, is closed after use: `close_after`.
    bool open(KeptFile& file, int proc, const char* path, int flags, bool keep, bool& close_after) {
        close_after = false;
        if (file.fd >= 0) return true;
        file.fd = openat(proc, path, flags | O_CLOEXEC);
        if (file.fd < 0) return false;
        if (keep && kept < budget) ++kept;
        else close_after = true;
        return true;
    }

    void close_unkept(KeptFile& file, bool close_after) {
        if (close_after && file.fd >= 0) {
            close(file.fd);
            file.fd = -1;
        }
    }

    // The whole text of `path` into `text`; false when unreadable.
    bool read(KeptFile& file, int proc, const char* path, bool keep = true) {
        bool close_after = false;
        text = {};
        if (!open(file, proc, path, O_RDONLY, keep, close_after)) return false;
        if (bytes.empty()) bytes.resize(4096);
        size_t size = 0;
        bool ok = true;
        for (;;) {
            const ssize_t got = pread(file.fd, bytes.data() + size, bytes.size() - size, static_cast<off_t>(size));
            if (got < 0) {
                ok = false;
                break;
            }
            size += static_cast<size_t>(got);
            // /proc makes a process's file whole on each read: less than asked for is all of it.
            if (size < bytes.size()) break;
            bytes.resize(bytes.size() * 2);
        }
        if (ok) text = std::string_view(bytes.data(), size);
        close_unkept(file, close_after);
        return ok;
    }

    // The size of the fd folder at `path`: the number of its entries (see listed_file_count).
    std::optional<uint32_t> folder_size(KeptFile& file, int proc, const char* path) {
        bool close_after = false;
        if (!open(file, proc, path, O_PATH | O_DIRECTORY, true, close_after)) return std::nullopt;
        struct stat info {};
        const bool ok = fstat(file.fd, &info) == 0;
        close_unkept(file, close_after);
        return ok ? std::optional(static_cast<uint32_t>(info.st_size)) : std::nullopt;
    }
};

namespace {

// The processor time of a process, all its threads, in ns, from the kernel's clock of it.
std::optional<uint64_t> run_ns_of(clockid_t clock) {
    timespec time{};
    if (clock_gettime(clock, &time) != 0) return std::nullopt;
    return static_cast<uint64_t>(time.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(time.tv_nsec);
}

// A process as its stat line and figures were last read, with its priority now; suspended
// until its threads are looked at.
ProcessReading known_reading(const KnownProcess& known, uint32_t pid, int32_t nice) {
    ProcessReading p;
    p.pid = pid;
    p.name = known.name;
    p.parent_pid = windows_parent_pid(known.parent_pid);
    p.session_id = known.session_id;
    p.start_time = proc_start_file_time(known.start_ticks);
    p.cpu_time = proc_ticks_to_100ns(known.cpu_ticks);
    p.threads = known.activity.threads;
    p.base_priority = base_priority_from_nice(nice);
    p.suspended = known.activity.state == 'T';
    p.private_bytes = known.private_bytes;
    p.io_bytes = known.io_bytes;
    p.write_bytes = known.write_bytes;
    p.io_known = known.io_known;
    p.handles = known.handles;
    return p;
}

// The name and login session of a process: read once per process and program.
void read_name_and_session(KnownProcess& known, int proc, uint32_t pid, const ProcStat& stat) {
    const Folder folder(proc, std::to_string(pid).c_str());
    if (!folder) return;
    // comm may be cut or name a memory file: the name comes from the program file, or else
    // from the command line, which is read only when it can help.
    const auto exe = read_proc_link(folder.fd(), "exe");
    const auto exe_path = exe ? exe_link_path(*exe) : std::nullopt;
    std::optional<std::string> cmdline;
    if (!exe_path && comm_is_partial(stat.comm)) cmdline = read_proc_file(folder.fd(), "cmdline");
    known.name = proc_image_name(stat.comm, exe_path, cmdline.value_or(""));
    const auto session = read_proc_file(folder.fd(), "sessionid");
    known.session_id = session ? login_session_id(*session) : 0;
}

}  // namespace

ProcessList read_process_list(ProcessListBuffer& buffer, std::optional<uint32_t> details_pid) {
    ProcessList list;
    if (!buffer.procfs) buffer.procfs = std::make_shared<ProcfsMemory>();
    ProcfsMemory& memory = *buffer.procfs;
    const uint64_t pass = ++memory.pass;
    const Folder proc(AT_FDCWD, "/proc");
    if (!proc) return list;

    std::vector<uint32_t>& pids = memory.pids;
    pids.clear();
    for_each_entry(proc.fd(), ".", [&](const char* name) {
        if (const auto pid = number_name(name); pid && *pid != 0) pids.push_back(*pid);
    });

    // Each kind of file is read for every process in turn, which /proc serves faster than all
    // the files of one process after another.
    char path[32];
    std::vector<KnownProcess*>& listed = memory.listed;
    listed.clear();
    std::vector<ProcfsMemory::Stale>& stale = memory.stale;
    stale.clear();
    std::optional<ProcStat> detail_stat;
    // The processor times first: each must be read before the stat line it is weighed with. A
    // kernel thread's held tally shows it still runs, which is all the list needs of it.
    std::vector<Timed>& timed = memory.timed;
    timed.clear();
    for (const uint32_t pid : pids) {
        KnownProcess& known = memory.known[pid];
        if (known.kernel_thread) {
            const bool held = known.schedstat.fd >= 0;
            if (memory.read(known.schedstat, proc.fd(), proc_path(path, pid, "schedstat")) && held) {
                known.seen_pass = pass;
                continue;
            }
            if (held) {  // ended: the pid, listed again, belongs to a new process
                memory.release(known);
                known = KnownProcess{};
            }
        }
        if (!known.clock) {
            clockid_t clock{};
            if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0) known.clock = clock;
        }
        const std::optional<uint64_t> run_ns = known.clock ? run_ns_of(*known.clock) : std::nullopt;
        const bool idle = known.seen_pass != 0 && proc_idle_since(known.activity, run_ns);
        timed.push_back({pid, &known, run_ns, idle});
    }

    // The parent a process names, when this pass has read it already: /proc lists it first.
    const auto parent_read_before = [&](uint32_t parent_pid, uint32_t pid) -> const KnownProcess* {
        if (parent_pid >= pid) return nullptr;
        const auto found = memory.known.find(parent_pid);
        return found != memory.known.end() && found->second.seen_pass == pass ? &found->second : nullptr;
    };
    for (const auto& [pid, known_at, run_ns, idle] : timed) {
        KnownProcess& known = *known_at;
        // A process idle keeps what its stat line told but for its priority, which another
        // process may change, while its parent is the one it had: a parent that ended has handed
        // it to another. Only a parent listed before it has been read in this pass. Its memory is
        // read every pass through the file held open, which fails once it has ended (so its pid,
        // which the clock and the priority name, was still its own); all is read every eighth
        // pass (for each process in turn) all the same.
        const bool detail = details_pid && *details_pid == pid;
        const KnownProcess* const parent = parent_read_before(known.parent_pid, pid);
        const bool same_parent = known.parent_pid == 0 || (parent && parent->start_ticks == known.parent_start_ticks);
        if (idle && same_parent && known.statm.fd >= 0 && (pass + pid) % 8 != 0 && !detail) {
            errno = 0;
            const int nice = getpriority(PRIO_PROCESS, pid);
            if (errno == 0) {
                known.seen_pass = pass;
                list.processes.push_back(known_reading(known, pid, nice));
                listed.push_back(&known);
                stale.push_back({true, false, true, false});
                continue;
            }
        }
        // A process seen before reads through its held files; one that fails has ended, and
        // the pid, listed again, belongs to a new process.
        const bool seen = known.seen_pass != 0;
        bool read = memory.read(known.stat, proc.fd(), proc_path(path, pid, "stat"));
        if (!read && seen) {
            memory.release(known);
            known = KnownProcess{};
            read = memory.read(known.stat, proc.fd(), path);
        }
        auto stat = read ? parse_proc_stat(memory.text) : std::nullopt;
        // A zombie has ended and waits only for its parent to read its exit code; Windows lists no
        // process that has ended.
        if (!stat || stat->state == 'Z') {  // ended, perhaps while the list was read
            memory.release(known);
            memory.known.erase(pid);
            continue;
        }
        const ProcRecheck recheck =
            known.seen_pass == 0 ? ProcRecheck::everything : proc_recheck(known.start_ticks, known.comm, *stat);
        if (recheck == ProcRecheck::everything && known.seen_pass != 0) {
            // Read through files not held open: the pid now names another process.
            const int kept = std::exchange(known.stat.fd, -1);
            const std::optional<clockid_t> clock = known.clock;
            memory.release(known);
            known = KnownProcess{};
            known.stat.fd = kept;
            known.clock = clock;
        }
        known.seen_pass = pass;
        if (recheck == ProcRecheck::everything) {
            known.start_ticks = stat->start_ticks;
            known.kernel_thread = is_kernel_thread(*stat);
        }
        if (known.kernel_thread) {
            memory.read(known.schedstat, proc.fd(), proc_path(path, pid, "schedstat"));
            continue;
        }
        if (recheck != ProcRecheck::nothing) {
            known.comm = stat->comm;
            read_name_and_session(known, proc.fd(), pid, *stat);
        }
        // The figures that cannot have changed since are kept. The memory of a process idle is
        // read, and its file held, so that the next pass can skip its stat line.
        const ProcActivity activity = proc_activity(run_ns, *stat);
        const bool may_keep = recheck == ProcRecheck::nothing && (pass + pid) % 8 != 0 && !detail;
        stale.push_back({!may_keep || !proc_memory_holds(known.activity, activity) || (idle && known.statm.fd < 0),
                         !may_keep || !idle, idle, seen && !idle});
        known.activity = activity;
        known.parent_pid = stat->parent_pid;
        const KnownProcess* const named = parent_read_before(known.parent_pid, pid);
        known.parent_start_ticks = named ? named->start_ticks : 0;
        known.cpu_ticks = stat->utime + stat->stime;
        list.processes.push_back(known_reading(known, pid, stat->nice));
        if (detail) detail_stat = std::move(stat);
        listed.push_back(&known);
    }

    for (size_t i = 0; i < listed.size(); ++i) {
        if (!stale[i].memory) continue;
        KnownProcess& known = *listed[i];
        known.private_bytes = 0;
        if (memory.read(known.statm, proc.fd(), proc_path(path, list.processes[i].pid, "statm"), stale[i].hold_statm))
            known.private_bytes = statm_anonymous_bytes(memory.text, page_bytes()).value_or(0);
        list.processes[i].private_bytes = known.private_bytes;
    }
    std::optional<std::string> detail_io;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!stale[i].run) continue;
        KnownProcess& known = *listed[i];
        ProcessReading& p = list.processes[i];
        known.io_bytes = known.write_bytes = 0;
        known.io_known = memory.read(known.io, proc.fd(), proc_path(path, p.pid, "io"), stale[i].hold_io);
        if (known.io_known) {
            const uint64_t read_bytes = proc_field(memory.text, "rchar").value_or(0);
            known.write_bytes = proc_field(memory.text, "wchar").value_or(0);
            known.io_bytes = read_bytes + known.write_bytes;
            if (details_pid && *details_pid == p.pid) detail_io = std::string(memory.text);
        }
        p.io_bytes = known.io_bytes;
        p.write_bytes = known.write_bytes;
        p.io_known = known.io_known;
    }
    const uint32_t own_pid = static_cast<uint32_t>(getpid());
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!stale[i].run) continue;
        KnownProcess& known = *listed[i];
        ProcessReading& p = list.processes[i];
        const char* fd_path = proc_path(path, p.pid, "fd");
        const std::optional<uint32_t> size = memory.folder_size(known.fds, proc.fd(), fd_path);
        const uint32_t files = size && *size > 0 ? *size : listed_file_count(proc.fd(), fd_path);
        // The files this reader holds open are not the program's own.
        const size_t held = p.pid == own_pid ? memory.kept : 0;
        known.handles = files > held ? static_cast<uint32_t>(files - held) : 0;
        p.handles = known.handles;
    }
    for (ProcessReading& p : list.processes) {
        const bool detail = detail_stat && *details_pid == p.pid;
        if (!p.suspended && !detail) continue;
        const Folder folder(proc.fd(), std::to_string(p.pid).c_str());
        p.suspended = p.suspended && folder && all_threads_stopped(folder.fd());
        if (detail && folder) list.detail = detail_of(folder.fd(), p, *detail_stat, detail_io);
    }

    for (auto at = memory.known.begin(); at != memory.known.end();) {
        if (at->second.seen_pass == pass) {
            ++at;
            continue;
        }
        memory.release(at->second);
        at = memory.known.erase(at);
    }
    return list;
}
