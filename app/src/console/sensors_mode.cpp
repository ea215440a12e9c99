/*
 * Prints a console report on the hardware sensors: elevation, the driver library's state, the
 * processor's vendor and family, then a table built from three samples taken one second apart.
 * Each sample's readings go into one SensorHistory, so the table's lowest, average and highest
 * span all three samples. The driver line and the overview come from the last sample alone.
 * sensors_driver_line and sensors_table_text only format text.
 */
#include "console/sensors_mode.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "console/arguments.h"
#include "console/console_output.h"
#include "hardware/driver_install.h"
#include "hardware/driver_loader.h"
#include "hardware/hardware_monitor.h"
#include "hardware/inventory_collect.h"
#include "hardware/part_sections.h"
#include "hardware/sensor_sections.h"
#include "hardware/sensor_readings.h"
#include "sys/elevation.h"
#include "sys/env.h"

namespace {

std::string vendor_word(CpuVendor vendor) {
    switch (vendor) {
        case CpuVendor::Amd: return "Amd";
        case CpuVendor::Intel: return "Intel";
        case CpuVendor::Other: return "Other";
    }
    // Reached only for a value outside the three named ones.
    return "Other";
}

void print_library_state(const std::string& folder) {
    print_out(fmt::format("Sensor driver: PawnIO is installed in {}\n", folder));
    const std::string path = join_path(folder, "PawnIOLib.dll");
    print_out(fmt::format("  {}: signed {}\n", path, signature_verdict_text(path)));
    // A load failure gives a reason string, which is printed and ends this section.
    auto loaded = load_driver_library(folder);
    if (const auto* reason = std::get_if<std::string>(&loaded)) {
        print_out(fmt::format("  {}\n", *reason));
        return;
    }
    const DriverLibrary& library = *std::get<DriverLibraryRef>(loaded);
    std::string version = "unknown";
    uint32_t packed = 0;
    // The version reads "unknown" when the library has no version function or that function
    // returns a negative status.
    if (library.version && library.version(&packed) >= 0) version = driver_version_text(packed);
    DriverHandle handle = nullptr;
    const int32_t opened = library.open(&handle);
    // Opening counts as success only with a non-negative status and a non-null handle. The handle
    // is closed at once, because this only checks that the driver opens.
    if (opened >= 0 && handle != nullptr) {
        library.close(handle);
        print_out(fmt::format("  PawnIOLib {}: the driver opened.\n", version));
    } else {
        // A negative status is shown as its unsigned bit pattern, so -1 prints as FFFFFFFF.
        const auto code = static_cast<uint32_t>(opened);
        print_out(fmt::format("  PawnIOLib {} loaded; opening the driver: {} ({:08X})\n", version,
                              driver_error_text(code), code));
    }
}

}  // namespace

std::string sensors_driver_line(const DriverStatus& driver, const ModuleStatus& module, const SuperIoStatus& chip) {
    return fmt::format("Driver: {}; processor module: {}; board chip: {}\n", driver_status_text(driver),
                       module_status_text(module), superio_status_text(chip));
}

std::string sensors_table_text(const std::vector<SensorRow>& rows) {
    // The head uses the same widths as the row format below, so the headings line up with the
    // values.
    std::string text = fmt::format("\n{:<16} {:<34} {:>10} {:>10} {:>10} {:>10}  Read from\n", "Part", "Reading", "Now",
                                   "Lowest", "Average", "Highest");
    for (const SensorRow& row : rows)
        text += fmt::format("{:<16} {:<34} {:>10} {:>10} {:>10} {:>10}  {}\n", row.group, row.label, row.now,
                            row.lowest, row.average, row.highest, row.source);
    return text;
}

int run_sensors(const std::vector<std::string>& args) {
    if (!only_known_arguments(args, {"--sensors"})) return refuse_with_usage("--sensors");
    const bool elevated = is_elevated();
    print_out(fmt::format("{}: {}\n", own_system() == OwnSystem::Linux ? "Root's rights" : "Administrator rights",
                          elevated ? "yes" : "no"));
    // Without the driver's modules nothing of the driver is read, installed or not: that is said
    // once, and the driver's state is not.
    const bool modules = driver_modules_built_in();
    if (!modules)
        print_out(fmt::format("{}\n", no_sensor_modules_text));
    else if (const auto folder = find_pawnio_library())
        print_library_state(*folder);
    else
        print_out("Sensor driver: PawnIO is not installed.\n");
    const CpuIdentity cpu = cpu_vendor_family();
    print_out(fmt::format("Processor: {}, family {:X}h\n", vendor_word(cpu.vendor), cpu.family));

    // The inventory and its keys are collected once, then refreshed before each sample.
    auto [inventory, keys] = collect_hardware_info();
    HardwareMonitor monitor = new_hw_monitor(elevated);
    SensorHistory history;
    std::optional<HardwareSample> last;
    for (int i = 0; i < 3; ++i) {
        // Each sample waits a second first, so the three samples take about three seconds.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        refresh_live_hardware(inventory, keys, nullptr);
        last = sample_hardware(monitor, inventory, keys.adapter_luids);
        record_sensor_readings(history, sensor_readings(*last, inventory));
    }
    if (last) {
        if (modules) print_out(sensors_driver_line(last->driver, last->cpu_module, last->superio));
        // The version line needs both the built-in modules and a loaded driver that reported a
        // version.
        if (modules && monitor.driver.driver && monitor.driver.driver->version)
            print_out(fmt::format("PawnIOLib version: {}\n", *monitor.driver.driver->version));
        const SensorOverview overview =
            build_sensor_overview(*last, inventory, history, DriverInstallState{}, elevated, modules, false);
        print_out(fmt::format("\n{}. {}\n", overview.headline, overview.sentence));
    }
    // The rows come from the history of all three samples, not just the last one.
    print_out(sensors_table_text(collect_sensor_rows(history)));
    return 0;
}
