#pragma once
// The PC's memory as an expert reads it: in use, the standby cache, modified and free pages, how
// they add up, compressed and committed memory, Windows' pools, drivers, the system cache and
// what the firmware keeps. The expert view and the report's expert detail show these rows.

#include <string>
#include <vector>

#include "expert/counters.h"
#include "sys/env.h"

struct MemoryBreakdownRow {
    std::string label;
    std::string value;
    std::string note;
    bool operator==(const MemoryBreakdownRow&) const = default;
};

// The rows in their order; a figure that was not read leaves its row out. Linux has no pools
// and keeps no commit peak, so neither shows there.
std::vector<MemoryBreakdownRow> memory_breakdown_rows(const MemoryFigures& figures, OwnSystem system = own_system());
