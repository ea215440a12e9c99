#include "hardware/hardware_monitor.h"

#include "base/numbers.h"
#include "hardware/driver_loader.h"
#include "hardware/processor_figures.h"
#include "sys/system.h"

const std::vector<std::string>& processor_counter_paths() {
    static const std::vector<std::string> paths = {
        "\\Processor Information(*)\\% Processor Time",
        "\\Processor Information(*)\\% Processor Performance",
        "\\Processor Information(*)\\Processor Frequency",
        "\\Processor Information(*)\\% Processor Utility",
    };
    return paths;
}

HardwareMonitor new_hw_monitor(bool elevated) {
    HardwareMonitor monitor;
    monitor.counters = open_pdh_query(processor_counter_paths());
    monitor.core_map = core_map_from_topology(logical_processor_info());
    monitor.driver.elevated = elevated;
    monitor.setup_env = [](const HardwareInfo& inventory) {
        return real_driver_setup_env(inventory.processor ? inventory.processor->name : std::string());
    };
    monitor.gpu_kernel = real_gpu_kernel_source();
    monitor.nvidia_env = real_nvidia_load_env();
    return monitor;
}

std::optional<double> network_rate(const std::optional<std::pair<std::chrono::steady_clock::time_point, uint64_t>>& previous,
                                   std::chrono::steady_clock::time_point now, uint64_t total) {
    if (!previous || total < previous->second) return std::nullopt;
    const double seconds = std::chrono::duration<double>(now - previous->first).count();
    if (!(seconds > 0)) return std::nullopt;
    return static_cast<double>(total - previous->second) / seconds;
}

std::optional<float> load_between(const SystemTimes& before, const SystemTimes& now) {
    if (now.idle < before.idle || now.kernel < before.kernel || now.user < before.user) return std::nullopt;
    const uint64_t total = (now.kernel - before.kernel) + (now.user - before.user);
    const uint64_t idle = now.idle - before.idle;
    if (total == 0 || idle > total) return std::nullopt;
    return static_cast<float>(static_cast<double>(total - idle) / static_cast<double>(total));
}

HardwareSample sample_hardware(HardwareMonitor& monitor, const HardwareInfo& inventory,
                               const std::vector<AdapterLuid>& adapters) {
    if (!monitor.driver.driver_tried) setup_driver(monitor.driver, monitor.setup_env(inventory));
    HardwareSample sample;
    sample.driver = monitor.driver.driver_status;
    sample.cpu_module = monitor.driver.processor_status;

    std::map<std::string, LogicalFigures> logical;
    if (monitor.counters && collect_pdh_query(*monitor.counters)) {
        std::map<std::string, double> maps[4];
        for (size_t i = 0; i < 4; ++i) maps[i] = counter_values_by_instance(pdh_counter_array(*monitor.counters, i));
        logical = logical_processor_figures(maps[0], maps[1], maps[2], maps[3]);
    }

    sample.gpus = kernel_gpu_figures(monitor.gpu_kernel, adapters);
    if (!monitor.nvidia_tried) {
        monitor.nvidia_tried = true;
        if (monitor.nvidia_env.load) monitor.nvidia = open_nvidia_session(monitor.nvidia_env, inventory);
    }
    if (monitor.nvidia)
        for (size_t i = 0; i < sample.gpus.size() && i < inventory.graphics.size(); ++i)
            sample.gpus[i].nvidia = nvidia_figures(*monitor.nvidia, inventory.graphics[i].name);

    if (const auto memory = read_memory_status()) {
        sample.mem_total = memory->total;
        sample.mem_used = memory->available > memory->total ? 0 : memory->total - memory->available;
    }

    for (const DriveInfo& drive : inventory.drives) sample.drive_temps.push_back(drive.temperature_c);

    if (const auto totals = read_network_totals(monitor.interfaces)) {
        const auto now = std::chrono::steady_clock::now();
        const uint64_t total = saturating_add(totals->received, totals->sent);
        sample.net_rate = network_rate(monitor.previous_network, now, total);
        monitor.previous_network = std::pair{now, total};
    }

    if (monitor.driver.driver && monitor.driver.driver->processor) {
        const ProcessorReading reading =
            read_processor(*monitor.driver.driver->processor, std::chrono::steady_clock::now());
        sample.cpu_temp = reading.temperature;
        sample.cpu_power = reading.power;
    }
    BoardLists board = read_board(monitor.driver);
    sample.board_temps = std::move(board.temps);
    sample.board_fans = std::move(board.fans);
    sample.board_volts = std::move(board.volts);
    sample.superio = monitor.driver.superio_status;

    ProcessorFigures figures = processor_figures(logical, monitor.core_map);
    sample.cores = std::move(figures.cores);
    sample.cpu_load = figures.cpu_load;
    const std::optional<SystemTimes> times = read_system_times();
    if (!sample.cpu_load && times && monitor.previous_times)
        sample.cpu_load = load_between(*monitor.previous_times, *times);
    if (times) monitor.previous_times = times;
    sample.cpu_clock = figures.cpu_clock;
    sample.cpu_effective_clock = figures.cpu_effective_clock;
    return sample;
}
