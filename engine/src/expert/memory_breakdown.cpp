/*
 * Turns one MemoryFigures reading into labelled rows of size and note. In use is worked out from
 * the total minus the memory that is held. Each optional row is added only when its figure was
 * read. `system` only changes the wording of the In use and Committed notes.
 */
#include "expert/memory_breakdown.h"

#include <fmt/format.h>

#include "base/sizes.h"

std::vector<MemoryBreakdownRow> memory_breakdown_rows(const MemoryFigures& f, OwnSystem system) {
    const bool linux_system = system == OwnSystem::Linux;
    std::vector<MemoryBreakdownRow> rows;
    // Held memory comes from the three page lists only when all three were read; otherwise it is
    // the available physical memory. Example: total 16 GB with 0.5 modified, 6 standby and 1.5
    // free gives 8 held and 8 in use, and "Adds up to" shows 16. Without the lists and with 9
    // available, in use is 7. When held exceeds the total, in use is 0, so the unsigned
    // subtraction cannot wrap.
    const bool lists = f.modified && f.standby && f.free_and_zero;
    const uint64_t listed = lists ? *f.modified + *f.standby + *f.free_and_zero : 0;
    const uint64_t held = lists ? listed : f.available_physical;
    const uint64_t in_use = f.total_physical > held ? f.total_physical - held : 0;

    rows.push_back({"In use", format_bytes(in_use),
                    linux_system ? "Held by programs, drivers and the system itself."
                                 : "Held by programs, drivers and Windows itself."});
    if (lists) {
        rows.push_back({"Modified", format_bytes(*f.modified), "Changed pages waiting to be written to disk before reuse."});
        rows.push_back({"Standby", format_bytes(*f.standby), "Cached files and programs. Windows hands it out when needed."});
        rows.push_back({"Free", format_bytes(*f.free_and_zero), "Not used at all, zeroed and ready."});
        rows.push_back({"Adds up to", format_bytes(in_use + listed),
                        fmt::format("Of {} Windows can use.", format_bytes(f.total_physical))});
    }
    if (f.compressed)
        rows.push_back({"Compressed", format_bytes(*f.compressed),
                        "Squeezed pages inside In use, kept instead of writing them to disk."});
    std::string promised = linux_system ? "Promised to programs, of memory plus swap."
                                        : "Promised to programs, of memory plus page file.";
    // The peak is added to the note only when it was read; the value always shows the commit total
    // over the commit limit.
    if (f.commit_peak) promised += fmt::format(" The most so far: {}.", format_bytes(*f.commit_peak));
    rows.push_back({"Committed", fmt::format("{} of {}", format_bytes(f.commit_total), format_bytes(f.commit_limit)),
                    std::move(promised)});
    if (f.kernel_paged)
        rows.push_back({"Paged pool", format_bytes(*f.kernel_paged), "Windows' own memory that may go to disk."});
    if (f.kernel_nonpaged)
        rows.push_back({"Non-paged pool", format_bytes(*f.kernel_nonpaged),
                        "Windows' and drivers' memory that must stay in place. Growing for hours points at a driver."});
    if (f.driver_resident) rows.push_back({"Drivers", format_bytes(*f.driver_resident), "Driver code kept in memory."});
    if (f.system_cache_resident)
        rows.push_back({"System cache", format_bytes(*f.system_cache_resident),
                        "Files Windows keeps at hand, part of In use."});
    // The row appears only when installed memory is above the total that can be used. Example:
    // 16,384 MiB installed and 16,128 MiB usable gives 256 MiB reserved.
    if (f.installed && *f.installed > f.total_physical)
        rows.push_back({"Hardware reserved", format_bytes(*f.installed - f.total_physical),
                        "Fitted but kept by the firmware and graphics."});
    return rows;
}
