#pragma once
// NVIDIA's management library (nvml.dll) as a table of its entry points. Every call gives
// NVML's result code, 0 for success. The real table comes from load_nvml_library; tests hand
// in a fake. The library is unloaded when the table goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using NvmlDevice = void*;

struct NvmlUtilization {  // nvmlUtilization_t
    uint32_t gpu;
    uint32_t memory;
};
static_assert(sizeof(NvmlUtilization) == 8);

struct NvmlMemory {  // nvmlMemory_t
    uint64_t total;
    uint64_t free;
    uint64_t used;
};
static_assert(sizeof(NvmlMemory) == 24);

struct NvmlLibrary {
    // Required.
    std::function<int32_t()> init;
    std::function<int32_t(uint32_t* count)> device_count;
    std::function<int32_t(uint32_t index, NvmlDevice* device)> device_by_index;
    // Each may be missing.
    std::function<int32_t()> shutdown;
    std::function<int32_t(NvmlDevice, char* text, uint32_t size)> device_name;
    std::function<int32_t(NvmlDevice, char* text, uint32_t size)> vbios_version;
    std::function<int32_t(char* text, uint32_t size)> driver_version;
    std::function<int32_t(NvmlDevice, uint32_t clock_type, uint32_t* mhz)> clock_info;
    std::function<int32_t(NvmlDevice, uint32_t clock_type, uint32_t* mhz)> max_clock_info;
    std::function<int32_t(NvmlDevice, uint32_t sensor, uint32_t* celsius)> temperature;
    std::function<int32_t(NvmlDevice, uint32_t threshold, uint32_t* celsius)> temperature_threshold;
    std::function<int32_t(NvmlDevice, uint32_t* percent)> fan_speed;
    std::function<int32_t(NvmlDevice, uint32_t* milliwatts)> power_usage;
    std::function<int32_t(NvmlDevice, uint32_t* milliwatts)> enforced_power_limit;
    std::function<int32_t(NvmlDevice, NvmlUtilization*)> utilization;
    std::function<int32_t(NvmlDevice, uint32_t* percent, uint32_t* period_us)> encoder_utilization;
    std::function<int32_t(NvmlDevice, uint32_t* percent, uint32_t* period_us)> decoder_utilization;
    std::function<int32_t(NvmlDevice, NvmlMemory*)> memory_info;
    std::function<int32_t(NvmlDevice, uint32_t* pstate)> performance_state;
    std::function<int32_t(NvmlDevice, uint64_t* reasons)> throttle_reasons;
    std::function<int32_t(NvmlDevice, uint32_t* generation)> pcie_generation;
    std::function<int32_t(NvmlDevice, uint32_t* lanes)> pcie_width;
    std::function<int32_t(NvmlDevice, uint32_t* generation)> pcie_max_generation;
    std::function<int32_t(NvmlDevice, uint32_t* lanes)> pcie_max_width;
    std::function<int32_t(NvmlDevice, uint32_t counter, uint32_t* kb_per_sec)> pcie_throughput;
    std::function<int32_t(NvmlDevice, uint32_t* bits)> memory_bus_width;
    std::function<int32_t(NvmlDevice, uint32_t* cores)> gpu_cores;

    // Unloads the library; run when the table goes.
    std::function<void()> unload;

    NvmlLibrary() = default;
    NvmlLibrary(const NvmlLibrary&) = delete;
    NvmlLibrary& operator=(const NvmlLibrary&) = delete;
    ~NvmlLibrary() {
        if (unload) unload();
    }
};

// The library at `path`, loaded with its dependencies searched in System32 only; none when it
// does not load or lacks one of the three required entry points (it is then unloaded). The
// caller checks the file's signer first. The Linux stand-in has no such library.
std::unique_ptr<NvmlLibrary> load_nvml_library(const std::string& path);
