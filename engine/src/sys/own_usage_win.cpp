/*
 * Fills the process's own usage from Windows: memory counters, handle and GUI object counts, and
 * kernel plus user time. A call that fails leaves its figures at 0.
 */
#include "sys/own_usage.h"

#include "sys/win.h"
#include <psapi.h>

OwnUsage own_resource_use() {
    OwnUsage usage;
    HANDLE self = GetCurrentProcess();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    // The extended struct is passed through the base pointer type, which is how PrivateUsage gets
    // filled.
    if (K32GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
        usage.working_set = memory.WorkingSetSize;
        usage.peak_working_set = memory.PeakWorkingSetSize;
        usage.private_bytes = memory.PrivateUsage;
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles)) usage.handles = handles;
    usage.gdi_objects = GetGuiResources(self, GR_GDIOBJECTS);
    usage.user_objects = GetGuiResources(self, GR_USEROBJECTS);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(self, &created, &exited, &kernel, &user)) {
        // Joins a FILETIME's halves: a high part of 1 and a low part of 5 give 4294967301.
        const auto value = [](const FILETIME& t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; };
        usage.processor_time = value(kernel) + value(user);
    }
    return usage;
}
