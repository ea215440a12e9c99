// The Linux stand-in: /proc/stat and /proc/meminfo.
#include "sys/system.h"

#include <fcntl.h>
#include <unistd.h>

#include "sys/procfs.h"

std::optional<SystemTimes> read_system_times() {
    const auto text = read_proc_file(AT_FDCWD, "/proc/stat");
    auto times = text ? parse_proc_stat_times(*text) : std::nullopt;
    if (!times) return std::nullopt;
    // The parser gives clock ticks; each field is converted to 100 ns units separately, in the
    // struct's order of idle, kernel and user.
    return SystemTimes{proc_ticks_to_100ns(times->idle), proc_ticks_to_100ns(times->kernel),
                       proc_ticks_to_100ns(times->user)};
}

std::optional<MemoryStatus> read_memory_status() {
    const auto text = read_proc_file(AT_FDCWD, "/proc/meminfo");
    return text ? parse_meminfo(*text) : std::nullopt;
}

// Nothing on Linux lies in the Windows folder, so every process counts as an ordinary program.
std::string windows_folder() { return "C:\\Windows"; }

std::string system_folder() { return "C:\\Windows\\System32"; }

uint32_t processor_count() {
    // sysconf gives -1 on failure; that and 0 both become 0.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

std::optional<std::string> own_system_name() {
    const std::optional<std::string> text = read_proc_file(AT_FDCWD, "/etc/os-release");
    const std::optional<std::string> name = text ? parse_os_release_name(*text) : std::nullopt;
    // A missing file or an empty or missing PRETTY_NAME falls back to "Linux", so this function
    // always gives a name on Linux.
    return name.value_or("Linux");
}
