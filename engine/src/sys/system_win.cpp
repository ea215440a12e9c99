/*
 * Reads the whole-PC figures from Windows calls: GetSystemTimes, GlobalMemoryStatusEx, the folder
 * queries, processor counts and the process id. FILETIME values are joined into single 64-bit
 * counts, and failed calls give none or the usual default folder.
 */
#include "sys/system.h"

#include "sys/win.h"

namespace {

// The high half is shifted up 32 bits and joined with the low half: high 1 and low 5 give
// 4294967301.
uint64_t ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

std::optional<SystemTimes> read_system_times() {
    FILETIME idle{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    // FILETIME already counts 100 ns units, so unlike the /proc path no conversion is needed.
    return SystemTimes{ticks(idle), ticks(kernel), ticks(user)};
}

std::optional<MemoryStatus> read_memory_status() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx needs dwLength set to the struct's size before the call.
    status.dwLength = sizeof status;
    static_assert(sizeof(MEMORYSTATUSEX) == 64);
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
}

std::string windows_folder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    // 0 is a failure and MAX_PATH or more the size the folder would need.
    if (length >= 1 && length < MAX_PATH) return from_wide(std::wstring_view(buffer, length));
    return "C:\\Windows";
}

std::string system_folder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // The same length rule as windows_folder: 0 or MAX_PATH and above fall back.
    if (length >= 1 && length < MAX_PATH) return from_wide(std::wstring_view(buffer, length));
    return "C:\\Windows\\System32";
}

uint32_t processor_count() {
    // GetSystemInfo counts the calling thread's processor group only: at most 64 processors.
    if (const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); all != 0) return all;
    SYSTEM_INFO info{};
    // Reached only when the count across all groups is 0.
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

uint32_t current_process_id() { return GetCurrentProcessId(); }

std::optional<std::string> own_system_name() { return std::nullopt; }
