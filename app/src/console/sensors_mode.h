#pragma once
// The "--sensors" console mode: the sensor driver's state, the processor, and three samples of
// the live sensors as a table.

#include <string>
#include <vector>

#include "hardware/driver_status.h"
#include "hardware/sensor_history.h"

// Prints the report and gives 0; another word than --data-dir and its folder gives the usage
// and 2.
int run_sensors(const std::vector<std::string>& args);

// "Driver: {}; processor module: {}; board chip: {}\n".
std::string sensors_driver_line(const DriverStatus& driver, const ModuleStatus& module, const SuperIoStatus& chip);

// The table head and one line per row.
std::string sensors_table_text(const std::vector<SensorRow>& rows);
