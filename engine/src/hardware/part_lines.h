#pragma once
// Each part of the PC as the System info page shows it: a name line and a live status line for
// its tile, and, when picked, its detail sections and its live sensor sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "hardware/hardware_reader.h"
#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "hardware/part_sections.h"
#include "hardware/sensor_history.h"
#include "hardware/sensor_overview.h"
#include "sys/env.h"

enum class PartKind : uint32_t {
    Summary = 0,
    Processor = 1,
    Graphics = 2,
    Memory = 3,
    Drives = 4,
    Board = 5,
    Network = 6,
    Battery = 7,
    Windows = 8,
};

// "processor", "Processor"; "graphics", "Graphics card"; ...
std::string_view part_key(PartKind kind);
std::string_view part_title(PartKind kind, OwnSystem system = own_system());

// The adapters worth showing, in inventory order: the connected ones, or all when none is.
std::vector<const NetworkAdapter*> adapters_to_show(const std::vector<NetworkAdapter>& adapters);

std::string part_name_text(const HardwareInfo& info, PartKind kind, const WindowsFacts* facts);
std::string part_status_line(PartKind kind, const HardwareInfo& info, const HardwareSample* sample,
                             const WindowsFacts* facts);

// The facts of the part; the rows the sensor sections show live are left out, and a single
// section loses its title and subtitle (the page header names the part). A drive's section weighs
// the latest figures measured on one of its volumes by a drive of its model.
std::vector<PartSection> part_sections_for(const HardwareInfo& info, PartKind kind, const PartSection* windows,
                                           const std::vector<MeasuredDrive>& measured = {});

// The overview's sections of the part, and for Memory and Network a section of its own; titles
// are emptied, and a single section's subtitle too.
std::vector<SensorSection> part_sensor_sections(const SensorOverview& overview, uint64_t mem_used, uint64_t mem_total,
                                                const std::vector<NetworkAdapter>& adapters,
                                                const SensorHistory& history, PartKind kind);
