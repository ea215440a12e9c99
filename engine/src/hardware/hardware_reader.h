#pragma once
// The hardware reader thread's body: the inventory once, the Windows facts once, then about
// once a second a hardware sample posted to the UI thread until it is stopped or a post fails.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hardware/hardware_monitor.h"
#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "hardware/inventory_collect.h"

enum class FastStartup { On, Off, Unknown };

struct WindowsFacts {
    std::optional<uint64_t> install_time;  // seconds since 1970 UTC
    std::string product_name;
    std::string display_version;
    uint64_t uptime_ms = 0;
    uint32_t build = 0;
    uint32_t update_revision = 0;
    FastStartup fast_startup = FastStartup::Unknown;
};

// The registry values the facts come from, as read (none when unreadable).
struct WindowsFactValues {
    std::optional<uint32_t> install_date;
    std::optional<std::string> product_name;
    std::optional<std::string> display_version;
    std::optional<std::string> release_id;
    std::optional<std::string> current_build;
    std::optional<std::string> current_build_number;
    std::optional<uint32_t> ubr;
    std::optional<uint32_t> hiberboot_enabled;
    std::optional<uint32_t> hibernate_enabled;
};

WindowsFacts windows_facts_from(const WindowsFactValues& values);
WindowsFacts read_windows_facts();

struct HardwareSampleMessage {
    WindowsFacts facts;
    HardwareSample sample;
    HardwareInfo inventory;
    std::optional<std::string> monitor_text;  // the driver library's version
};

// What the thread needs of the program; the real one reads the PC and posts to the UI thread.
struct HardwareReaderEnv {
    std::function<HardwareMonitor(bool elevated)> new_monitor = new_hw_monitor;
    std::function<std::pair<HardwareInfo, HardwareKeys>()> collect_inventory = collect_hardware_info;
    // The processor's speed query, opened once after the inventory for its live clock.
    std::function<std::optional<CounterQuery>()> open_performance_query = total_performance_query;
    // Brings the inventory's live figures up to date before each sample; the query is null
    // when it could not be opened.
    std::function<void(HardwareInfo&, const HardwareKeys&, CounterQuery* processor_query)> refresh =
        refresh_live_hardware;
    std::function<WindowsFacts()> read_facts = read_windows_facts;
    std::function<HardwareSample(HardwareMonitor&, const HardwareInfo&, const HardwareKeys&)> sample =
        [](HardwareMonitor& monitor, const HardwareInfo& inventory, const HardwareKeys& keys) {
            return sample_hardware(monitor, inventory, keys.adapter_luids);
        };
    // Gives false when the message could not be posted; the thread then ends.
    std::function<bool(HardwareSampleMessage)> post;
};

// The thread body. `reset` asks for the driver to be tried again before the next sample.
void hardware_reader_worker(std::shared_ptr<std::atomic<bool>> reset, std::shared_ptr<std::atomic<bool>> stop,
                            bool elevated, const HardwareReaderEnv& env);
