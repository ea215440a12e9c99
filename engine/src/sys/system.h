#pragma once
// Readings of the whole PC: processor times, physical memory, the Windows folder, the number
// of logical processors, and the program's own process id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// All processors' time since start, in 100 ns units. Kernel time includes idle time, as
// Windows' GetSystemTimes gives it.
struct SystemTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
    bool operator==(const SystemTimes&) const = default;
};

// None when the times cannot be read.
std::optional<SystemTimes> read_system_times();

// Physical memory in bytes.
struct MemoryStatus {
    uint64_t total = 0;
    uint64_t available = 0;
    bool operator==(const MemoryStatus&) const = default;
};

// None when the figures cannot be read.
std::optional<MemoryStatus> read_memory_status();

// The Windows folder ("C:\Windows"), which is also the answer when it cannot be read.
std::string windows_folder();

// Windows' system folder ("C:\Windows\System32"), which is also the answer when it cannot be read.
std::string system_folder();

// The number of logical processors as the system reports it (0 when it reports none).
uint32_t processor_count();

uint32_t current_process_id();

// The system's name where Windows' registry gives none: Linux's PRETTY_NAME from /etc/os-release,
// else "Linux"; none on Windows.
std::optional<std::string> own_system_name();

// ---- The Linux stand-in's text parsers (built in both trees) ----

// The first "cpu" line of /proc/stat in clock ticks, in Windows' terms: user and nice time
// are user time; idle and I/O wait are idle; kernel is system, interrupt and stolen time plus
// the idle time. None when the line is missing or short.
std::optional<SystemTimes> parse_proc_stat_times(std::string_view stat_text);

// The PRETTY_NAME of an os-release text, its quotes taken off; none when it is missing or empty.
std::optional<std::string> parse_os_release_name(std::string_view os_release_text);

// MemTotal and MemAvailable of /proc/meminfo in bytes; none when either is missing.
std::optional<MemoryStatus> parse_meminfo(std::string_view meminfo_text);
