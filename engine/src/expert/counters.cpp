/*
 * Turns performance counter queries into plain records for the expert view. open_expert_counters
 * opens one query per wanted set from the fixed path lists. read_counter_readings collects each
 * open query once and reduces each counter to a map from instance name to value. It passes those
 * maps to core_figures and disk_figures, which read them by index, so each path list's order must
 * match those indices. Memory counters are single values that go through fill_memory_counters, and
 * system memory calls then add the physical and commit figures.
 */
#include "expert/counters.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "sys/memory_info.h"
#include "sys/system.h"

// core_figures reads these by index: 0 performance, 1 frequency, 2 processor time, 3 parking, 4
// performance limit, 5 DPC and 6 interrupts. Reordering this list changes what each field reads.
const std::vector<std::string_view> expert_processor_paths = {
    "\\Processor Information(*)\\% Processor Performance", "\\Processor Information(*)\\Processor Frequency",
    "\\Processor Information(*)\\% Processor Time",        "\\Processor Information(*)\\Parking Status",
    "\\Processor Information(*)\\% Performance Limit",     "\\Processor Information(*)\\% DPC Time",
    "\\Processor Information(*)\\% Interrupt Time",
};

// fill_memory_counters reads index 0 as modified and 1 to 3 as the three standby parts. It reads 4
// as free and zero, 5 as driver resident and 6 as system cache resident.
const std::vector<std::string_view> expert_memory_paths = {
    "\\Memory\\Modified Page List Bytes",
    "\\Memory\\Standby Cache Core Bytes",
    "\\Memory\\Standby Cache Normal Priority Bytes",
    "\\Memory\\Standby Cache Reserve Bytes",
    "\\Memory\\Free & Zero Page List Bytes",
    "\\Memory\\System Driver Resident Bytes",
    "\\Memory\\System Cache Resident Bytes",
};

// disk_figures reads these by index: reads, writes, read time, write time, queue length, then idle
// time.
const std::vector<std::string_view> expert_disk_paths = {
    "\\PhysicalDisk(*)\\Disk Reads/sec",          "\\PhysicalDisk(*)\\Disk Writes/sec",
    "\\PhysicalDisk(*)\\Avg. Disk sec/Read",      "\\PhysicalDisk(*)\\Avg. Disk sec/Write",
    "\\PhysicalDisk(*)\\Current Disk Queue Length", "\\PhysicalDisk(*)\\% Idle Time",
};

// The array is taken by value so that names can be moved into the map. A later duplicate name
// overwrites an earlier one.
InstanceMap counter_values_without_total(InstanceValues values) {
    InstanceMap map;
    for (auto& [name, value] : values)
        if (name != "_Total") map[std::move(name)] = value;
    return map;
}

namespace {

// Splits "group,number" into a pair for ordering: "0,3" gives {0,3} and "5" gives {5,0}. A part
// that fails to parse becomes UINT32_MAX, so "0,_Total" gives {0, UINT32_MAX} and sorts after
// group 0's cores.
std::pair<uint32_t, uint32_t> processor_numbers(std::string_view name) {
    const size_t comma = name.find(',');
    auto number = [](std::string_view part) { return parse_whole_number<uint32_t>(part).value_or(UINT32_MAX); };
    if (comma == std::string_view::npos) return {number(name), 0};
    return {number(name.substr(0, comma)), number(name.substr(comma + 1))};
}

// An index past the end and a name missing from the map both give none. A shorter set of maps
// therefore only leaves fields empty.
std::optional<double> value_of(const std::vector<InstanceMap>& maps, size_t index, const std::string& name) {
    if (index >= maps.size()) return std::nullopt;
    const auto found = maps[index].find(name);
    if (found == maps[index].end()) return std::nullopt;
    return found->second;
}

// Turns a percent into a 0..1 share: 150 becomes 1.0 and -5 becomes 0. NaN or an absent value
// gives none.
std::optional<float> share_of(std::optional<double> percent) {
    if (!percent || std::isnan(*percent)) return std::nullopt;
    return static_cast<float>(std::clamp(*percent / 100, 0.0, 1.0));
}

}  // namespace

// The pairs compare group first, then number.
bool processor_name_before(std::string_view a, std::string_view b) { return processor_numbers(a) < processor_numbers(b); }

std::vector<LogicalCoreFigures> core_figures(const std::vector<InstanceMap>& maps) {
    std::vector<std::string> names;
    // Names come from % Processor Time (index 2) and % Processor Performance (index 0). A name
    // that only other counters report gets no row.
    for (size_t index : {size_t{2}, size_t{0}})
        if (index < maps.size())
            for (const auto& [name, value] : maps[index]) names.push_back(name);
    // Hash maps give no order: sort by name first so equal numbers keep a fixed order.
    std::sort(names.begin(), names.end());
    // unique relies on the sort above to drop names that both maps report.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // stable_sort keeps the alphabetical order among names whose numbers tie, such as two names
    // that do not parse.
    std::stable_sort(names.begin(), names.end(), processor_name_before);
    std::vector<LogicalCoreFigures> cores;
    for (const std::string& name : names) {
        LogicalCoreFigures c;
        c.name = name;
        const auto performance = value_of(maps, 0, name);
        const auto frequency = value_of(maps, 1, name);
        // The clock is the performance percent of the frequency: 120 % of 3000 MHz gives round(120
        // × 3000 / 100) = 3600 MHz. A zero or missing frequency leaves the clock absent.
        if (performance && frequency && *frequency > 0) {
            const double mhz = std::round(*performance * *frequency / 100);
            // The value is clamped into uint32 range before the cast, because casting an
            // out-of-range double is undefined. A NaN product is skipped because clamp cannot
            // order it.
            if (!std::isnan(mhz)) c.clock_mhz = static_cast<uint32_t>(std::clamp(mhz, 0.0, 4294967295.0));
        }
        c.busy = share_of(value_of(maps, 2, name));
        // A parking value of 0.5 or more counts as parked (1) and anything lower as awake (0). An
        // absent value keeps 2.
        if (const auto parking = value_of(maps, 3, name)) c.parked = *parking >= 0.5 ? 1 : 0;
        c.speed_allowed = share_of(value_of(maps, 4, name));
        c.dpc = share_of(value_of(maps, 5, name));
        c.interrupts = share_of(value_of(maps, 6, name));
        cores.push_back(std::move(c));
    }
    return cores;
}

std::vector<DiskFigures> disk_figures(const std::vector<InstanceMap>& maps) {
    std::set<std::string> names;
    // Disks are listed only by the names Disk Reads/sec reports, in std::set order, which is the
    // byte order of the names.
    if (!maps.empty())
        for (const auto& [name, value] : maps[0]) names.insert(name);
    std::vector<DiskFigures> disks;
    for (const std::string& name : names) {
        DiskFigures d;
        d.name = name;
        // Missing disk values read as 0, unlike the processor figures, which stay absent.
        d.reads = value_of(maps, 0, name).value_or(0);
        d.writes = value_of(maps, 1, name).value_or(0);
        d.read_time = value_of(maps, 2, name).value_or(0);
        d.write_time = value_of(maps, 3, name).value_or(0);
        d.queue = value_of(maps, 4, name).value_or(0);
        // Busy is the complement of % Idle Time, so 85 % idle gives 0.15. Values outside 0..100
        // clamp to 0 or 1, and NaN leaves busy at 0.
        if (const auto idle = value_of(maps, 5, name); idle && !std::isnan(*idle))
            d.busy = static_cast<float>(std::clamp(1 - *idle / 100, 0.0, 1.0));
        disks.push_back(std::move(d));
    }
    return disks;
}

// Fractions are truncated. The upper bound is written as a double that equals 2^64, and anything
// at or above it saturates instead of being cast.
std::optional<uint64_t> counter_bytes(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    if (*value <= 0) return 0;
    if (*value >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(*value);
}

void fill_memory_counters(MemoryFigures& figures, const std::vector<std::optional<double>>& values,
                          std::optional<uint64_t> compressed) {
    // A counter whose index is at or past the set's end is skipped.
    auto read = [&](size_t index) { return index < values.size() ? counter_bytes(values[index]) : std::nullopt; };
    figures.modified = read(0);
    const auto core = read(1), normal = read(2), reserve = read(3);
    // Standby is the saturating sum of the three standby parts. If any of the three is missing,
    // standby stays absent rather than showing a partial sum.
    if (core && normal && reserve) figures.standby = saturating_add(saturating_add(*core, *normal), *reserve);
    figures.free_and_zero = read(4);
    figures.driver_resident = read(5);
    figures.system_cache_resident = read(6);
    figures.compressed = compressed;
}

namespace {

// An unwanted set stays empty without opening a query. The path views are copied into owned
// strings for open_pdh_query.
std::optional<CounterQuery> open_set(bool wanted, const std::vector<std::string_view>& paths) {
    if (!wanted) return std::nullopt;
    return open_pdh_query(std::vector<std::string>(paths.begin(), paths.end()));
}

// Builds one map per counter index, from 0 to count-1, in path order. The result lines up with the
// indices that core_figures and disk_figures read.
template <class Reduce>
std::vector<InstanceMap> set_maps(CounterQuery& query, size_t count, Reduce reduce) {
    std::vector<InstanceMap> maps;
    for (size_t i = 0; i < count; ++i) maps.push_back(reduce(pdh_counter_array(query, i)));
    return maps;
}

}  // namespace

std::optional<ExpertCounters> open_expert_counters(bool processor, bool memory, bool disk) {
    ExpertCounters counters;
    counters.processor = open_set(processor, expert_processor_paths);
    counters.memory = open_set(memory, expert_memory_paths);
    counters.disk = open_set(disk, expert_disk_paths);
    // The result is none only when all three sets are empty, whether they were unwanted or
    // refused.
    if (!counters.processor && !counters.memory && !counters.disk) return std::nullopt;
    return counters;
}

// counters may be null or have no memory set; then the counter fields stay absent and only the
// system calls fill the figures.
MemoryFigures read_memory_figures(ExpertCounters* counters, std::optional<uint64_t> compressed) {
    MemoryFigures figures;
    std::vector<std::optional<double>> values;
    if (counters && counters->memory)
        for (size_t i = 0; i < expert_memory_paths.size(); ++i) values.push_back(pdh_counter_value(*counters->memory, i));
    fill_memory_counters(figures, values, compressed);
    // Physical totals stay 0 when the memory status read fails. The commit fields keep their
    // defaults when the commit figures fail.
    figures.installed = installed_memory();
    if (const auto status = read_memory_status()) {
        figures.total_physical = status->total;
        figures.available_physical = status->available;
    }
    if (const auto commit = read_commit_figures()) {
        figures.commit_total = commit->commit_total;
        figures.commit_limit = commit->commit_limit;
        figures.commit_peak = commit->commit_peak;
        figures.kernel_paged = commit->kernel_paged;
        figures.kernel_nonpaged = commit->kernel_nonpaged;
    }
    return figures;
}

CounterReadings read_counter_readings(ExpertCounters& counters) {
    // Each open set is collected once before any value is read, so all three readings come from
    // the same pass.
    for (auto* set : {&counters.processor, &counters.memory, &counters.disk})
        if (*set) collect_pdh_query(**set);
    CounterReadings readings;
    if (counters.processor)
        readings.cores = core_figures(set_maps(*counters.processor, expert_processor_paths.size(), [](const CounterArray& a) { return counter_values_by_instance(a); }));
    // The compressed figure is passed as none here, so readings built by this function never carry
    // it.
    readings.memory = read_memory_figures(&counters, std::nullopt);
    if (counters.disk)
        readings.disks = disk_figures(set_maps(*counters.disk, expert_disk_paths.size(), counter_values_without_total));
    return readings;
}
