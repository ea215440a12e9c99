#pragma once
// The live hardware monitor: the state kept between samples, owned by one thread, and the
// one-second sample it takes.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/driver_sessions.h"
#include "hardware/gpu_figures.h"
#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "processes/network_totals.h"
#include "sys/pdh.h"
#include "sys/system.h"

// Members go in reverse order of their release: the counter query first, NVIDIA's library last.
struct HardwareMonitor {
    std::optional<NvidiaSession> nvidia;
    bool nvidia_tried = false;  // never cleared: the library is tried once per monitor
    // How the driver setup, the graphics kernel and NVIDIA's library reach the PC; the real
    // ones unless a test hands in others (empty ones read nothing).
    std::function<DriverSetupEnv(const HardwareInfo& inventory)> setup_env;
    GpuKernelSource gpu_kernel;
    NvidiaLoadEnv nvidia_env;
    std::optional<std::pair<std::chrono::steady_clock::time_point, uint64_t>> previous_network;
    DriverState driver;  // sessions, the three states, the chip cache, elevated, driver_tried
    NetInterfaceState interfaces;
    std::vector<std::vector<std::string>> core_map;
    std::optional<CounterQuery> counters;
    std::optional<SystemTimes> previous_times;  // for a load where the counters give none
};

// The four processor counters, in index order.
const std::vector<std::string>& processor_counter_paths();

HardwareMonitor new_hw_monitor(bool elevated);

// One sample: the driver setup first when it has not run, then every live figure. Never fails.
HardwareSample sample_hardware(HardwareMonitor& monitor, const HardwareInfo& inventory,
                               const std::vector<AdapterLuid>& adapters);

// The processor's busy share between two readings of the system's times (0 to 1); none when no
// time passed or a count went back. The load where the processor counters give none (Wine).
std::optional<float> load_between(const SystemTimes& before, const SystemTimes& now);

// Network rate from two totals; none when the clock stood still or went back, or the total fell.
std::optional<double> network_rate(const std::optional<std::pair<std::chrono::steady_clock::time_point, uint64_t>>& previous,
                                   std::chrono::steady_clock::time_point now, uint64_t total);
