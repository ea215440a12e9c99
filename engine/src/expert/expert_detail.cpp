// The report's expert detail (see expert_detail.h).
#include "expert/expert_detail.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "expert/memory_breakdown.h"

namespace {

// Caps the busiest-processes list. expert_section_notes states the number 15 in text, so the two
// must change together.
constexpr size_t busiest_processes = 15;

// Prefers the command line from the process facts, then the facts' name. It falls back to the
// process's own name only when there are no facts.
std::string process_command(const ProcessInfo& process) {
    if (process.facts && process.facts->command_line) return *process.facts->command_line;
    return process.facts ? process.facts->name : process.name;
}

}  // namespace

// The memory block comes first and is written even without a snapshot. A null snapshot ends the
// text right after it.
std::string expert_detail_text(const Snapshot* snapshot, const MemoryFigures* memory) {
    std::string out = "\nEXPERT DETAIL (NERD OUT)\n";
    if (memory) {
        out += "\nMemory\n";
        for (const MemoryBreakdownRow& row : memory_breakdown_rows(*memory))
            out += fmt::format("  {}: {}\n", row.label, row.value);
    }
    if (!snapshot) return out;
    out += fmt::format("\nTotals\n  {} processes, {} threads, {} handles\n", snapshot->process_count,
                       thousands_text(snapshot->thread_total), thousands_text(snapshot->handle_total));

    std::vector<const ProcessInfo*> processes;
    for (const AppGroup& line : snapshot->apps) {
        for (const ProcessInfo& member : line.members) processes.push_back(&member);
    }
    // partial_sort orders only the first `shown` pointers. With fewer than 15 processes, all of
    // them are sorted and listed.
    const size_t shown = std::min(busiest_processes, processes.size());
    std::partial_sort(processes.begin(), processes.begin() + static_cast<ptrdiff_t>(shown), processes.end(),
                      [](const ProcessInfo* a, const ProcessInfo* b) {
                          // Higher total_order_key of the processor share comes first. Ties go to
                          // the larger private bytes.
                          const int32_t ka = total_order_key(a->cpu_share);
                          const int32_t kb = total_order_key(b->cpu_share);
                          if (ka != kb) return ka > kb;
                          return a->private_bytes > b->private_bytes;
                      });
    out += "\nBusiest processes (id, parent, threads, handles, processor, memory, command line)\n";
    for (size_t i = 0; i < shown; ++i) {
        const ProcessInfo& p = *processes[i];
        out += fmt::format("  {} {} {} {} {} {} {}\n", p.pid, p.parent_pid, p.threads, p.handles,
                           percent_text(p.cpu_share), memory_text(shown_memory(p)), process_command(p));
    }
    return out;
}

std::vector<std::string> expert_section_notes(OwnSystem system) {
    // Only the memory sentence depends on the system; the other two notes are the same everywhere.
    const char* memory = system == OwnSystem::Linux
                             ? "Memory: in use and committed."
                             : "Memory that adds up: in use, modified, standby, free, committed and Windows' pools.";
    return {memory,
            "The 15 busiest processes with their ids, parents, threads, handles and command lines.",
            "Totals: processes, threads and handles."};
}
