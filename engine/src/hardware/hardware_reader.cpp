#include "hardware/hardware_reader.h"

#include <thread>

#include "base/text.h"
#include "sys/registry.h"
#include "sys/system.h"
#include "sys/uptime.h"

namespace {

constexpr const char* version_key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<uint32_t> build_number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parse_whole_number<uint32_t>(*text);
}

// Waits the span in steps of 100 ms; true when the stop flag was set meanwhile.
bool stopped_within(const std::atomic<bool>& stop, std::chrono::steady_clock::duration span) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < span) {
        if (stop.load()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return stop.load();
}

}  // namespace

WindowsFacts windows_facts_from(const WindowsFactValues& values) {
    WindowsFacts facts;
    if (values.install_date && *values.install_date != 0) facts.install_time = *values.install_date;
    facts.product_name = values.product_name.value_or("");
    facts.display_version = values.display_version ? *values.display_version : values.release_id.value_or("");
    const auto& build_text = values.current_build ? values.current_build : values.current_build_number;
    facts.build = build_number(build_text).value_or(0);
    facts.update_revision = values.ubr.value_or(0);
    if (!values.hiberboot_enabled)
        facts.fast_startup = FastStartup::Unknown;
    else if (values.hibernate_enabled && *values.hibernate_enabled == 0)
        facts.fast_startup = FastStartup::Off;
    else
        facts.fast_startup = *values.hiberboot_enabled != 0 ? FastStartup::On : FastStartup::Off;
    return facts;
}

WindowsFacts read_windows_facts() {
    WindowsFactValues values;
    values.install_date = reg_get_dword(version_key, "InstallDate");
    values.product_name = reg_get_string(RegistryRoot::LocalMachine, version_key, "ProductName");
    if (!values.product_name) values.product_name = own_system_name();  // Linux's own name
    values.display_version = reg_get_string(RegistryRoot::LocalMachine, version_key, "DisplayVersion");
    values.release_id = reg_get_string(RegistryRoot::LocalMachine, version_key, "ReleaseId");
    values.current_build = reg_get_string(RegistryRoot::LocalMachine, version_key, "CurrentBuild");
    values.current_build_number = reg_get_string(RegistryRoot::LocalMachine, version_key, "CurrentBuildNumber");
    values.ubr = reg_get_dword(version_key, "UBR");
    values.hiberboot_enabled =
        reg_get_dword("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power", "HiberbootEnabled");
    values.hibernate_enabled = reg_get_dword("SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled");
    return windows_facts_from(values);
}

void hardware_reader_worker(std::shared_ptr<std::atomic<bool>> reset, std::shared_ptr<std::atomic<bool>> stop,
                            bool elevated, const HardwareReaderEnv& env) {
    HardwareMonitor monitor = env.new_monitor(elevated);
    auto [inventory, keys] = env.collect_inventory();
    WindowsFacts facts = env.read_facts();
    std::optional<CounterQuery> performance = env.open_performance_query ? env.open_performance_query() : std::nullopt;
    if (stopped_within(*stop, std::chrono::milliseconds(300))) {
        performance.reset();
        drop_driver_sessions(monitor.driver);
        return;
    }
    for (;;) {
        facts.uptime_ms = uptime_ms();
        if (reset->exchange(false)) reset_driver(monitor.driver);
        HardwareSampleMessage message;
        if (env.refresh) env.refresh(inventory, keys, performance ? &*performance : nullptr);
        message.sample = env.sample(monitor, inventory, keys);
        message.facts = facts;
        message.inventory = inventory;
        if (monitor.driver.driver) message.monitor_text = monitor.driver.driver->version;
        if (!env.post || !env.post(std::move(message))) break;
        if (stopped_within(*stop, std::chrono::seconds(1))) break;
    }
    performance.reset();
    drop_driver_sessions(monitor.driver);
}
