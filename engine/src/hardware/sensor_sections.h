#pragma once
// The sensor overview of the whole PC: the processor, drives, battery, graphics and board
// sections with their meters and notes, the headline with its sentence, and the five tiles.
// Pure functions of the sample, the inventory and the history.

#include <string>
#include <string_view>
#include <utility>

#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "hardware/sensor_history.h"
#include "hardware/sensor_overview.h"
#include "sys/env.h"

// "Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz" gives "Intel Core i7-9700K".
std::string clean_processor_name(std::string_view name);

// The sentence that stands in for a processor figure the driver could not give.
std::string sensor_gap_reason(const DriverStatus& driver, const ModuleStatus& module, bool short_form);

// The text with the board battery's warning appended.
std::string battery_low_note(std::string_view text);

// A card's warm and hot limits: 83 and 90 unless it reports a plausible warning temperature.
std::pair<float, float> gpu_temperature_limits(const GpuFigures& gpu);

// `modules`: whether this build carries the sensor driver's modules (driver_modules_built_in).
SensorSection processor_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                         const SensorHistory& history, bool modules);
SensorSection drives_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                      const SensorHistory& history);
// None when the battery gives no line.
std::optional<SensorSection> battery_overview_section(const BatteryInfo& battery);
SensorSection graphics_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                        const SensorHistory& history, size_t g, OwnSystem system = own_system());
SensorSection board_overview_section(const HardwareSample& sample, const HardwareInfo& info,
                                     const SensorHistory& history, const DriverInstallState& install, bool elevated,
                                     bool modules);

// Everything at once; `no_sample` before the first sample. `system`: whose readings the texts
// speak of (Linux's own, not Windows').
SensorOverview build_sensor_overview(const HardwareSample& sample, const HardwareInfo& info,
                                     const SensorHistory& history, const DriverInstallState& install, bool elevated,
                                     bool modules, bool no_sample, OwnSystem system = own_system());
