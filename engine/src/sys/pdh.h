#pragma once
// Windows' performance counters (PDH) read as per-instance arrays, and the raw processor
// topology records. Linux: the four processor counters come from /proc/stat and cpufreq, the
// physical disks' counters from /proc/diskstats, and the topology records are built from
// /sys/devices/system/cpu/*/topology.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using CounterArray = std::vector<std::pair<std::string, double>>;

// Where the system's counters of processor load and clock, memory and network traffic come
// from, as the sensor table names it.
#ifdef _WIN32
inline constexpr std::string_view system_counters_source = "Windows counters";
#else
inline constexpr std::string_view system_counters_source = "The kernel's /proc and /sys files";
#endif

struct PdhQueryState;

// One open counter query; closed when it goes.
class CounterQuery {
public:
    explicit CounterQuery(std::unique_ptr<PdhQueryState> state);
    CounterQuery(CounterQuery&&) noexcept;
    CounterQuery& operator=(CounterQuery&&) noexcept;
    ~CounterQuery();
    PdhQueryState& state() { return *state_; }

private:
    std::unique_ptr<PdhQueryState> state_;
};

// Opens a query with the English counter paths (a refused path keeps an empty place) and
// collects once; none when PDH will not open a query.
std::optional<CounterQuery> open_pdh_query(const std::vector<std::string>& paths);

// Collects every counter of the query once; false on failure.
bool collect_pdh_query(CounterQuery& query);

// The (instance name, value) pairs of the counter at index; empty when anything fails.
CounterArray pdh_counter_array(CounterQuery& query, size_t index);

// The value of the single-instance counter at index as a double; none when the slot is empty,
// Windows refuses, or the value is not finite.
std::optional<double> pdh_counter_value(CounterQuery& query, size_t index);

// Reads a formatted counter array (PDH_FMT_COUNTERVALUE_ITEM_W records: name pointer, status,
// double) from its buffer; names must point inside the buffer. Values that are not finite are
// left out. `base` is the address the buffer had when Windows filled it.
CounterArray parse_counter_array(std::span<const std::byte> buffer, uint64_t base, uint32_t count);

// The records of GetLogicalProcessorInformationEx (all relationships); empty on failure.
std::vector<std::byte> logical_processor_info();
