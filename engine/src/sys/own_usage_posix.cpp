/*
 * Fills the process's own usage from /proc/self: memory figures from status, processor time from
 * stat, and handles from the entries of fd. Anything that cannot be read stays 0.
 */
#include "sys/own_usage.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "sys/procfs.h"

OwnUsage own_resource_use() {
    OwnUsage usage;
    const int self = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (self < 0) return usage;
    if (const auto status = read_proc_file(self, "status")) {
        // status gives kB, so a VmRSS of 2048 becomes 2097152 bytes.
        usage.working_set = proc_field(*status, "VmRSS").value_or(0) * 1024;
        usage.peak_working_set = proc_field(*status, "VmHWM").value_or(0) * 1024;
        usage.private_bytes = proc_field(*status, "RssAnon").value_or(0) * 1024;
    }
    if (const auto stat_text = read_proc_file(self, "stat"))
        if (const auto stat = parse_proc_stat(*stat_text)) usage.processor_time = proc_ticks_to_100ns(stat->utime + stat->stime);
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds))
            if (entry->d_name[0] != '.') ++usage.handles;
        closedir(fds);
        if (usage.handles > 0) --usage.handles;  // the listing's own descriptor
    }
    close(self);
    return usage;
}
