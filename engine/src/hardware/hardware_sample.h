#pragma once
// One live hardware sample: plain data, no handles, safe to move to another thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/driver_status.h"

// Figures of one physical core.
struct CoreFigures {
    std::vector<float> thread_loads;  // 0 to 1, one per logical processor, 0 where none was read
    std::optional<uint32_t> clock;            // MHz, performance-based
    std::optional<uint32_t> effective_clock;  // MHz, utility-based
};

// What NVIDIA's library reports of one card.
struct NvidiaFigures {
    std::optional<uint64_t> throttle_reasons;
    std::optional<uint64_t> pcie_bytes_per_sec;
    std::optional<uint64_t> memory_total;  // present together with memory_used
    std::optional<uint64_t> memory_used;
    std::string driver_version;
    std::string vbios_version;
    std::optional<uint32_t> core_clock;
    std::optional<uint32_t> core_clock_max;
    std::optional<uint32_t> memory_clock;
    std::optional<uint32_t> memory_clock_max;
    std::optional<float> temperature;
    std::optional<float> slowdown_temp;
    std::optional<float> shutdown_temp;
    std::optional<float> load;
    std::optional<float> memory_load;
    std::optional<float> encoder_load;
    std::optional<float> decoder_load;
    std::optional<float> fan_duty;
    std::optional<float> power;
    std::optional<float> power_limit;
    std::optional<uint32_t> pstate;
    std::optional<uint32_t> bus_width;
    std::optional<uint32_t> cuda_cores;
    std::optional<std::pair<uint32_t, uint32_t>> pcie_link;  // generation, lanes
    std::optional<std::pair<uint32_t, uint32_t>> pcie_link_max;
};

// What the graphics kernel (and NVIDIA's library) report of one adapter.
struct GpuFigures {
    std::optional<uint64_t> dedicated_used;  // bytes resident in non-aperture segments
    std::optional<NvidiaFigures> nvidia;
    std::optional<float> temperature;  // °C
    std::optional<uint32_t> fan_rpm;
    std::optional<uint32_t> fan_rpm_max;
    std::optional<float> power_share;  // 1 is 100 % of the adapter's reference
    std::optional<uint32_t> memory_clock;      // MHz
    std::optional<uint32_t> memory_clock_max;  // MHz
    std::optional<float> temp_warning;
    std::optional<float> temp_max;
};

// One channel of the board's monitoring chip.
struct BoardReading {
    std::string key;    // the chip's channel name, "SYSTIN"
    std::string label;  // "Board"
    double value = 0;   // volts, °C or RPM
    bool operator==(const BoardReading&) const = default;
};

struct HardwareSample {
    std::optional<double> net_rate;  // bytes per second, both ways
    ModuleStatus cpu_module;
    std::vector<CoreFigures> cores;
    std::vector<GpuFigures> gpus;  // one per adapter passed in, same order
    std::vector<std::optional<float>> drive_temps;  // one per inventory drive
    std::vector<BoardReading> board_temps;
    std::vector<BoardReading> board_fans;
    std::vector<BoardReading> board_volts;
    SuperIoStatus superio;
    DriverStatus driver;
    std::optional<float> cpu_load;
    std::optional<uint32_t> cpu_clock;
    std::optional<uint32_t> cpu_effective_clock;
    std::optional<float> cpu_temp;
    std::optional<float> cpu_power;
    uint64_t mem_used = 0;
    uint64_t mem_total = 0;
};
