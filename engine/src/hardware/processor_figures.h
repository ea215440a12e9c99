#pragma once
// Processor figures from the counter arrays and the topology records, and the decoding of the
// processor's temperature and energy registers. Pure functions over readings.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hardware/hardware_sample.h"
#include "sys/pdh.h"


// The array as a map from instance name to value, leaving out every "_Total" instance; a later
// pair with the same name replaces the earlier one.
std::map<std::string, double> counter_values_by_instance(const CounterArray& array);

// For each physical core, the "group,number" names of its logical processors, from the records
// of GetLogicalProcessorInformationEx; cores keep the records' order.
std::vector<std::vector<std::string>> core_map_from_topology(std::span<const std::byte> records);

struct LogicalFigures {
    std::optional<float> load;                // 0 to 1
    std::optional<uint32_t> clock;            // MHz, performance-based
    std::optional<uint32_t> effective_clock;  // MHz, utility-based
};

// Per logical processor from the four counter maps (busy %, performance %, frequency MHz, utility %).
std::map<std::string, LogicalFigures> logical_processor_figures(const std::map<std::string, double>& busy,
                                                                const std::map<std::string, double>& performance,
                                                                const std::map<std::string, double>& frequency,
                                                                const std::map<std::string, double>& utility);

// Orders "group,number" names by their numbers: "0,2" before "0,10".
void sort_instance_names(std::vector<std::string>& names);

struct ProcessorFigures {
    std::vector<CoreFigures> cores;
    std::optional<float> cpu_load;
    std::optional<uint32_t> cpu_clock;
    std::optional<uint32_t> cpu_effective_clock;
};

// Core and package figures; every logical processor is its own core when the map is empty.
ProcessorFigures processor_figures(const std::map<std::string, LogicalFigures>& figures,
                                   const std::vector<std::vector<std::string>>& core_map);

// The Tctl offset of an AMD processor by its name: 27, 20, 10 or 0 °C.
float amd_tctl_offset(std::string_view name);

// Intel: TjMax from IA32_TEMPERATURE_TARGET; usable only from 60 to 130 °C.
std::optional<float> intel_tjmax(std::optional<uint64_t> temperature_target);
// Intel package temperature from IA32_PACKAGE_THERM_STATUS.
float intel_package_temperature(float tjmax, uint64_t therm_status);
// AMD package temperature from the Tctl register value.
float amd_package_temperature(uint32_t tctl, float offset);
// A temperature kept only from 1 to 125 °C.
std::optional<float> plausible_cpu_temperature(float celsius);
// Joules per count from a RAPL power unit register read; 0 when the read failed.
double energy_unit_from(bool read_ok, std::optional<uint64_t> value);
// Package power from two energy counter readings (low 32 bits, wrapping); kept below 2,000 W.
std::optional<float> package_power(double energy_unit, uint64_t previous, uint64_t current, double seconds);
