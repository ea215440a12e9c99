#pragma once
// Reading Linux's /proc for the Linux stand-ins of the process modules. The text parsers are
// plain functions built in both trees; the readers exist only in the Linux tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/run_as.h"

// The fields of /proc/[pid]/stat (or a task's stat) that the stand-ins read.
struct ProcStat {
    uint32_t pid = 0;  // as this /proc's namespace numbers it; 0 when unreadable
    std::string comm;
    char state = '?';
    uint32_t parent_pid = 0;
    uint32_t flags = 0;  // the kernel's per-process flags
    uint64_t minor_faults = 0;
    uint64_t major_faults = 0;
    uint64_t utime = 0;  // clock ticks
    uint64_t stime = 0;
    int32_t nice = 0;
    uint32_t threads = 0;
    uint64_t start_ticks = 0;  // clock ticks after boot
    uint64_t virtual_bytes = 0;  // 0 when the line stops before it
    uint64_t resident_pages = 0;  // the kernel's cheap estimate; 0 when the line stops before it
};

// The real user and group and the supplementary groups of a status text ("Uid:", "Gid:",
// "Groups:" lines); none when a line is missing or holds anything but numbers.
std::optional<RunAs> proc_run_as(std::string_view status);

// Parses one stat line; the name between the parentheses may hold blanks and parentheses.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// What a pass learns of a process from the kernel's clock of its processor time (read first)
// and its stat line (read after): whether it can have done anything since the previous pass.
struct ProcActivity {
    std::optional<uint64_t> run_ns;  // the processor time of all its threads, in ns
    uint64_t faults = 0;
    uint64_t virtual_bytes = 0;
    uint64_t resident_pages = 0;
    uint32_t threads = 0;
    char state = '?';
};
ProcActivity proc_activity(std::optional<uint64_t> run_ns, const ProcStat& stat);

// Whether a process has not run since the previous pass read its stat line, from its processor
// time now: that time, read before that stat line, is unchanged, and its main thread was not
// running then. Then everything the stat line and its I/O and open files tell is as that pass
// read it, but for what other processes change: its priority, and its parent when that ends.
// (Its memory may still have been reclaimed: that is read apart.) The kernel adds a thread's
// time when it leaves the processor and at each scheduler tick, so a thread put on a processor
// within the last tick counts from the next pass on.
bool proc_idle_since(const ProcActivity& previous, std::optional<uint64_t> run_ns_now);

// Whether a process's memory (statm's anonymous pages) is as the previous pass read it, whether
// it ran or not: more or fewer resident pages change the stat line's count of them, and a page
// turned from a file's into its own (written after mapping) is a fault. A line that stops
// before the memory fields, or a process with no memory left (a zombie), tells nothing.
bool proc_memory_holds(const ProcActivity& previous, const ProcActivity& now);

// What a pass reads again of a process seen before, from its stat line now. A pid is reused
// only by a process with another start time: all of it is new. The same process running another
// program (after exec its comm changes) has a new name and may have a new login session. Else
// neither changes while it runs.
enum class ProcRecheck { nothing, name, everything };
ProcRecheck proc_recheck(uint64_t known_start_ticks, std::string_view known_comm, const ProcStat& now);

// Whether the entry is a kernel thread: Windows counts those as threads of its System process,
// not as processes, so the stand-in leaves them out of the list.
bool is_kernel_thread(const ProcStat& stat);

// The parent pid as Windows would tell it. Linux hands orphans and daemons to init (pid 1);
// Windows never re-parents, and a process whose parent is gone starts its own tree, so a child
// of init is given no parent (0).
uint32_t windows_parent_pid(uint32_t linux_parent_pid);

// The number after `key` in a "Key:  value" line of status or io text (or a "key value" line
// of /proc/stat); none when absent.
std::optional<uint64_t> proc_field(std::string_view text, std::string_view key);

// The anonymous resident bytes (status' RssAnon) from /proc/[pid]/statm, which the kernel makes
// far more cheaply: its resident pages less its shared (file and shared-memory) pages; none for
// text that does not hold both.
std::optional<uint64_t> statm_anonymous_bytes(std::string_view statm_text, uint64_t page_bytes);

// The login session of /proc/[pid]/sessionid, the stand-in for a Windows session: the unset
// value (4294967295) of processes started outside any login, as system daemons are, gives 0
// like Windows' services session; so does unreadable text.
uint32_t login_session_id(std::string_view sessionid_text);

// A Windows base priority for a nice value (0 gives 8, Normal; lower nice, higher priority).
int32_t base_priority_from_nice(int32_t nice);

// The program file named by the target of a /proc/[pid]/exe link. A target ending in
// " (deleted)" names a file that no longer exists: the path is the part before the suffix.
// A process started from an anonymous memory file ("/memfd:name (deleted)") has no program
// file: none, as Windows gives no path for an image it cannot name.
std::optional<std::string> exe_link_path(std::string_view link_target);

// Whether comm alone cannot tell the program's file name: the kernel cuts it to 15 bytes, and a
// program run from an anonymous memory file has the memory file's name ("memfd:…") as comm.
bool comm_is_partial(std::string_view comm);

// The image name as Windows lists it, whole; none when nothing names the program. From the
// program file's name when there is one; else, for a partial comm, from the file name of the
// command line's first word (cmdline holds the arguments, each ended by a NUL) when it begins
// with comm or when comm names a memory file; else comm, unless it names a memory file.
std::optional<std::string> proc_image_name(std::string_view comm, const std::optional<std::string>& exe_path,
                                           std::string_view cmdline);

// The arguments of a cmdline file, each ended by a NUL. The empty ones at the end are left out:
// a program that writes its own title over its arguments (Wine's do) leaves the rest of that
// room as NULs, which would read as a run of empty arguments.
std::vector<std::string> proc_cmdline_arguments(std::string_view cmdline);

// ---- Linux tree only ----

// The whole of file `name` under the folder open as `dir_fd` (AT_FDCWD for a full path); none
// when unreadable.
std::optional<std::string> read_proc_file(int dir_fd, const char* name);

// The target of the symbolic link `name` under the folder open as `dir_fd`; none when unreadable.
std::optional<std::string> read_proc_link(int dir_fd, const char* name);

// Clock ticks of /proc as 100 ns units.
uint64_t proc_ticks_to_100ns(uint64_t ticks);

// A start time in clock ticks after boot as a Windows file time.
uint64_t proc_start_file_time(uint64_t start_ticks);
