#pragma once
// The expert view's "Honest numbers" pane on the System info page: sensors, logical
// processors, memory, disks, GPU engines and programs, and the internet speed test's steps.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "benchmarks/speedtest_run.h"
#include "expert/counters.h"
#include "expert/expert_table.h"
#include "expert/memory_breakdown.h"
#include "hardware/sensor_history.h"
#include "processes/snapshot.h"
#include "sys/env.h"

// What the pane is built from; a pointer is null while its reading has not come.
struct HardwarePaneInput {
    std::vector<std::pair<std::string, std::string>> driver_lines;  // (name, state)
    std::vector<SensorRow> sensor_rows;
    const Snapshot* snapshot = nullptr;
    const std::vector<LogicalCoreFigures>* cores = nullptr;
    // The memory breakdown's rows over the latest memory figures; absent while not read.
    std::optional<std::vector<MemoryBreakdownRow>> memory_rows;
    const std::vector<DiskFigures>* disks = nullptr;
    const GpuDetail* gpu = nullptr;
    const SpeedRun* speed_result = nullptr;  // the last internet speed test of this run
    bool speed_tab = false;                  // offer "Speed test"
    bool speed_running = false;  // a speed test runs now
    OwnSystem system = own_system();  // who is asked for the counters
};

// Builds the sub-tab named `tab_name` exactly; a name not offered shows Sensors.
ExpertTable build_hardware_pane(const HardwarePaneInput& input, std::string_view tab_name);

// A speed as the Speed test sub-tab writes it: "{:.1} Mbps" under 9.95, "{:.0} Mbps" under
// 999.5, else "{:.2} Gbps"; below 0 counts as 0.
std::string step_speed_text(double bits_per_second);

// "Counted from {:.2} to {:.2} s" over the phase's last sample (or its earlier own stop), or
// "Not counted" when the last sample has no time or no bytes.
std::string counted_span_text(const PhaseResult& phase);

// The Cores summary: parked cores, held-back cores, and drivers' share when it is 5 % or more.
std::string cores_summary(const std::vector<LogicalCoreFigures>& cores);
