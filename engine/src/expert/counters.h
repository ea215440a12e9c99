#pragma once
// The expert view's performance counters as plain records: the counter paths of the three sets,
// the reduction of a multi-instance counter to a map by instance name, the per-processor and
// per-disk figures built from those maps in instance-name order, and the memory figures.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hardware/processor_figures.h"
#include "sys/pdh.h"

// English counter paths, in index order within each set.
extern const std::vector<std::string_view> expert_processor_paths;
extern const std::vector<std::string_view> expert_memory_paths;
extern const std::vector<std::string_view> expert_disk_paths;

// The processor counters' maps come from counter_values_by_instance (every "_Total" left out).
using InstanceValues = CounterArray;
using InstanceMap = std::map<std::string, double>;

// Leaves out only the instance named exactly "_Total" (the disk counters).
InstanceMap counter_values_without_total(InstanceValues values);

// One logical processor.
struct LogicalCoreFigures {
    std::string name;  // "0,3": core 3 of processor group 0
    std::optional<uint32_t> clock_mhz;
    std::optional<float> busy;
    std::optional<float> speed_allowed;
    std::optional<float> dpc;
    std::optional<float> interrupts;
    uint8_t parked = 2;  // 0 awake, 1 parked, 2 no state read
    bool operator==(const LogicalCoreFigures&) const = default;
};

// One physical disk.
struct DiskFigures {
    std::string name;  // the counter instance name
    double reads = 0;  // a second
    double writes = 0;
    double read_time = 0;  // seconds a read
    double write_time = 0;
    double queue = 0;
    float busy = 0;  // share 0..1
    bool operator==(const DiskFigures&) const = default;
};

// The processor maps in path order (7); a map that was not read is empty. One row per name that
// % Processor Time or % Processor Performance reports, ordered by processor group and number.
std::vector<LogicalCoreFigures> core_figures(const std::vector<InstanceMap>& maps);

// The disk maps in path order (6). One row per name that Disk Reads/sec reports, by name bytes.
std::vector<DiskFigures> disk_figures(const std::vector<InstanceMap>& maps);

// The order of processor instance names: group, then number within it; a part that is not a
// number counts as the largest value, a name without a comma has number 0.
bool processor_name_before(std::string_view a, std::string_view b);

// The memory figures; `optional` fields are absent when not read, plain ones 0.
struct MemoryFigures {
    std::optional<uint64_t> installed;
    std::optional<uint64_t> modified;
    std::optional<uint64_t> standby;
    std::optional<uint64_t> free_and_zero;
    std::optional<uint64_t> compressed;
    std::optional<uint64_t> driver_resident;
    std::optional<uint64_t> system_cache_resident;
    uint64_t total_physical = 0;
    uint64_t available_physical = 0;
    uint64_t commit_total = 0;
    uint64_t commit_limit = 0;
    std::optional<uint64_t> commit_peak;  // none where the system keeps no peak (Linux)
    std::optional<uint64_t> kernel_paged;  // the kernel's pools: none where it has none (Linux)
    std::optional<uint64_t> kernel_nonpaged;
    bool operator==(const MemoryFigures&) const = default;
};

// A counter value as a byte count: not finite gives none, negative 0, too large the largest.
std::optional<uint64_t> counter_bytes(std::optional<double> value);

// Fills the counter fields from the memory set's values by index (a slot without a value, or an
// index at or past the set's end, leaves its field absent) and stores the compressed figure.
void fill_memory_counters(MemoryFigures& figures, const std::vector<std::optional<double>>& memory_values,
                          std::optional<uint64_t> compressed);

// What the counters worker posts.
struct CounterReadings {
    MemoryFigures memory;
    std::vector<LogicalCoreFigures> cores;
    std::vector<DiskFigures> disks;
};

// The three counter sets, each open while wanted and Windows opened its query; a slot that
// Windows refused stays empty and the set stays usable.
struct ExpertCounters {
    std::optional<CounterQuery> processor;
    std::optional<CounterQuery> memory;
    std::optional<CounterQuery> disk;
};

// Opens the wanted sets by their English paths; none when no set opened.
std::optional<ExpertCounters> open_expert_counters(bool processor, bool memory, bool disk);

// The memory figures: the memory set's counters (when open; the caller has collected it), the
// caller's compressed figure unchanged, and Windows' memory calls.
MemoryFigures read_memory_figures(ExpertCounters* counters, std::optional<uint64_t> compressed);

// Collects every open set once and builds one reading.
CounterReadings read_counter_readings(ExpertCounters& counters);
