#pragma once
// The expert view's rows on how far the sensor driver got.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/hardware_sample.h"

// The modules' release this program carries.
constexpr const char* driver_modules_release = "0.2.11";

// (label, value) rows from the latest sample (none before the first) and the library version. A
// copy without the driver's modules (`modules` false) reads nothing through the driver: one row
// says so, whatever the driver's state.
std::vector<std::pair<std::string, std::string>> driver_status_rows(const std::optional<HardwareSample>& sample,
                                                                    const std::optional<std::string>& version,
                                                                    bool modules);
