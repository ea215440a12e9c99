#include "sys/memory_info.h"

#include <cstdint>

#include "sys/win.h"

namespace {

// PERFORMANCE_INFORMATION.
struct PerformanceInformation {
    DWORD cb;
    SIZE_T commit_total;
    SIZE_T commit_limit;
    SIZE_T commit_peak;
    SIZE_T physical_total;
    SIZE_T physical_available;
    SIZE_T system_cache;
    SIZE_T kernel_total;
    SIZE_T kernel_paged;
    SIZE_T kernel_nonpaged;
    SIZE_T page_size;
    DWORD handle_count;
    DWORD process_count;
    DWORD thread_count;
};
static_assert(sizeof(PerformanceInformation) == 104);

// Pages in bytes, saturating.
uint64_t page_bytes(SIZE_T pages, uint64_t page_size) {
    const uint64_t count = pages;
    return page_size != 0 && count > UINT64_MAX / page_size ? UINT64_MAX : count * page_size;
}

using InstalledFn = BOOL(WINAPI*)(ULONGLONG*);
using PerformanceFn = BOOL(WINAPI*)(PerformanceInformation*, DWORD);

}  // namespace

std::optional<uint64_t> installed_memory() {
    const auto installed = find_function<InstalledFn>(L"kernel32.dll", "GetPhysicallyInstalledSystemMemory");
    ULONGLONG kb = 0;
    if (!installed || !installed(&kb) || kb == 0 || kb > UINT64_MAX / 1024) return std::nullopt;
    return kb * 1024;
}

std::optional<CommitFigures> read_commit_figures() {
    const auto performance = find_function<PerformanceFn>(L"kernel32.dll", "K32GetPerformanceInfo");
    PerformanceInformation info{};
    info.cb = sizeof(info);
    if (!performance || !performance(&info, sizeof(info))) return std::nullopt;
    const uint64_t page = info.page_size;
    return CommitFigures{page_bytes(info.commit_total, page),   page_bytes(info.commit_limit, page),
                         page_bytes(info.commit_peak, page),    page_bytes(info.kernel_paged, page),
                         page_bytes(info.kernel_nonpaged, page), page_bytes(info.system_cache, page)};
}
