// NVIDIA's library through its exported C functions, each looked up by name.
#include "sys/nvml.h"

#include "sys/win.h"

namespace {

// Turns one export into a std::function. A missing export gives an empty function, so each
// optional slot of the table must be tested before it is called.
template <class Fn>
std::function<Fn> entry(HMODULE module, const char* name) {
    const FARPROC found = GetProcAddress(module, name);
    if (!found) return {};
    // The function pointer passes through void* to reach the declared signature.
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(found));
}

}  // namespace

std::unique_ptr<NvmlLibrary> load_nvml_library(const std::string& path) {
    // With LOAD_LIBRARY_SEARCH_SYSTEM32, the DLL's dependencies are looked up in System32 only,
    // not in the current folder or PATH.
    HMODULE module = LoadLibraryExW(to_wide(path).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    auto library = std::make_unique<NvmlLibrary>();
    // Set before the required checks, so any early return that drops the table frees the module
    // through the destructor.
    library->unload = [module] { FreeLibrary(module); };
    library->init = entry<int32_t()>(module, "nvmlInit_v2");
    library->device_count = entry<int32_t(uint32_t*)>(module, "nvmlDeviceGetCount_v2");
    library->device_by_index = entry<int32_t(uint32_t, NvmlDevice*)>(module, "nvmlDeviceGetHandleByIndex_v2");
    // Returning nullptr destroys the unique_ptr, and ~NvmlLibrary runs unload, so a rejected
    // module does not stay loaded.
    if (!library->init || !library->device_count || !library->device_by_index) return nullptr;  // unloads
    // From here on each entry is optional; a missing one leaves its slot empty, and the table is
    // still returned.
    library->shutdown = entry<int32_t()>(module, "nvmlShutdown");
    library->device_name = entry<int32_t(NvmlDevice, char*, uint32_t)>(module, "nvmlDeviceGetName");
    library->vbios_version = entry<int32_t(NvmlDevice, char*, uint32_t)>(module, "nvmlDeviceGetVbiosVersion");
    // The only entry point here that takes no device.
    library->driver_version = entry<int32_t(char*, uint32_t)>(module, "nvmlSystemGetDriverVersion");
    library->clock_info = entry<int32_t(NvmlDevice, uint32_t, uint32_t*)>(module, "nvmlDeviceGetClockInfo");
    library->max_clock_info = entry<int32_t(NvmlDevice, uint32_t, uint32_t*)>(module, "nvmlDeviceGetMaxClockInfo");
    library->temperature = entry<int32_t(NvmlDevice, uint32_t, uint32_t*)>(module, "nvmlDeviceGetTemperature");
    library->temperature_threshold =
        entry<int32_t(NvmlDevice, uint32_t, uint32_t*)>(module, "nvmlDeviceGetTemperatureThreshold");
    library->fan_speed = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetFanSpeed");
    library->power_usage = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetPowerUsage");
    library->enforced_power_limit = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetEnforcedPowerLimit");
    library->utilization = entry<int32_t(NvmlDevice, NvmlUtilization*)>(module, "nvmlDeviceGetUtilizationRates");
    library->encoder_utilization =
        entry<int32_t(NvmlDevice, uint32_t*, uint32_t*)>(module, "nvmlDeviceGetEncoderUtilization");
    library->decoder_utilization =
        entry<int32_t(NvmlDevice, uint32_t*, uint32_t*)>(module, "nvmlDeviceGetDecoderUtilization");
    library->memory_info = entry<int32_t(NvmlDevice, NvmlMemory*)>(module, "nvmlDeviceGetMemoryInfo");
    library->performance_state = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetPerformanceState");
    library->throttle_reasons =
        entry<int32_t(NvmlDevice, uint64_t*)>(module, "nvmlDeviceGetCurrentClocksThrottleReasons");
    library->pcie_generation = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetCurrPcieLinkGeneration");
    library->pcie_width = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetCurrPcieLinkWidth");
    library->pcie_max_generation = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetMaxPcieLinkGeneration");
    library->pcie_max_width = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetMaxPcieLinkWidth");
    library->pcie_throughput = entry<int32_t(NvmlDevice, uint32_t, uint32_t*)>(module, "nvmlDeviceGetPcieThroughput");
    library->memory_bus_width = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetMemoryBusWidth");
    library->gpu_cores = entry<int32_t(NvmlDevice, uint32_t*)>(module, "nvmlDeviceGetNumGpuCores");
    // The module stays loaded until the returned table is destroyed.
    return library;
}
