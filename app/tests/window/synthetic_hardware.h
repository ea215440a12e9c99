/*
 * Supplies the hardware reader with a fixed test PC and a matching reader environment, so window
 * tests run without real sensors or the sensor driver. synthetic_inventory builds one HardwareInfo
 * with a processor, two memory sticks, one graphics card, one drive with two volumes, a wired and
 * a wireless adapter, a display, a battery, and board and firmware facts. synthetic_hardware_env
 * returns that inventory with empty keys from collect_inventory, and makes refresh a no-op so the
 * inventory never changes. Its sample callback sizes the per-graphics-card and per-drive lists
 * from the inventory it is given. A counter shared by every copy of that callback makes the
 * processor load step through four values.
 */
#pragma once
// A PC of the tests' own for the hardware reader: every kind of part with a few facts, and live
// samples whose figures move, without the sensor driver.

#include <atomic>
#include <memory>

#include "hardware/hardware_reader.h"

inline HardwareInfo synthetic_inventory() {
    // One GiB, 2^30 bytes, kept 64-bit so products such as 900 * gib do not overflow.
    constexpr uint64_t gib = uint64_t{1} << 30;
    HardwareInfo info;
    ProcessorInfo processor;
    processor.name = "Test Processor 8000 with a Long Marketing Name";
    processor.features = {"SSE4.2", "AVX", "AVX2", "AES"};
    processor.performance_cores = 8;
    processor.threads = 16;
    processor.base_mhz = 3000;
    processor.max_mhz = 4800;
    processor.l2_bytes = 8 << 20;
    processor.l3_bytes = 32 << 20;
    processor.virtualization = true;
    info.processor = processor;
    info.total_memory = 16 * gib;
    info.memory_slots = 4;
    for (const char* slot : {"DIMM A1", "DIMM B1"}) {
        MemoryStick stick;
        stick.slot = slot;
        stick.kind = "DDR4";
        stick.maker = "Test Memory";
        stick.size_bytes = 8 * gib;
        stick.speed_mts = 3200;
        stick.configured_mts = 3200;
        info.memory_sticks.push_back(stick);
    }
    GraphicsCard card;
    card.name = "Test Graphics 3070";
    card.driver_version = "31.0.15.3598";
    card.dedicated_bytes = 8 * gib;
    info.graphics = {card};
    DriveInfo drive;
    drive.kind = DriveKind::Nvme;
    drive.model = "Samsung SSD 980";
    // Given in exact bytes rather than as a multiple of gib.
    drive.size_bytes = 1'000'204'886'016;
    drive.volumes = {{"C:", 100 * gib, 900 * gib}, {"D:", 20 * gib, 30 * gib}};
    drive.trim = true;
    info.drives = {drive};
    NetworkAdapter wired;
    wired.alias = "eth0";
    wired.description = "Test Ethernet Controller";
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    wired.link_bits_per_second = 1'000'000'000;
    NetworkAdapter wifi;
    wifi.alias = "wlan0";
    wifi.description = "Test Wireless Adapter";
    wifi.kind = AdapterKind::WiFi;
    wifi.wifi_standard = "Wi-Fi 6";
    wifi.signal_percent = 80;
    info.network_adapters = {wired, wifi};
    info.displays = {{"Test Display", 2560, 1440, 144, 144, false, false}};
    BatteryInfo battery;
    battery.cycles = 120;
    battery.design_capacity_mwh = 60'000;
    battery.full_capacity_mwh = 52'000;
    info.batteries = {battery};
    info.system_maker = "Test Maker";
    info.system_model = "Test Model 15";
    info.board_maker = "Test Boards";
    info.board_model = "B550";
    info.firmware_vendor = "Test Firmware";
    info.firmware_version = "1.2.3";
    return info;
}

// The reader's environment over that PC: no driver, the processor's load moving each sample.
inline HardwareReaderEnv synthetic_hardware_env() {
    HardwareReaderEnv env;
    // Keys are empty, and refresh below changes nothing, so every caller sees the inventory
    // exactly as synthetic_inventory built it.
    env.collect_inventory = [] { return std::pair<HardwareInfo, HardwareKeys>{synthetic_inventory(), HardwareKeys{}}; };
    env.refresh = [](HardwareInfo&, const HardwareKeys&, CounterQuery*) {};
    env.read_facts = [] {
        WindowsFacts facts;
        facts.product_name = "Windows 11 Pro";
        facts.build = 22631;
        return facts;
    };
    // Held through shared_ptr so copies of the lambda share one count; being atomic, concurrent
    // samples each get a distinct step.
    auto samples = std::make_shared<std::atomic<int>>(0);
    env.sample = [samples](HardwareMonitor&, const HardwareInfo& inventory, const HardwareKeys&) {
        constexpr uint64_t gib = uint64_t{1} << 30;
        // Post-increment, so the first sample is step 0.
        const int step = (*samples)++;
        HardwareSample sample;
        sample.driver.kind = DriverStatus::Kind::NotInstalled;
        // Steps 0 to 3 give loads of 0.20, 0.25, 0.30 and 0.35, then the cycle repeats.
        sample.cpu_load = 0.2f + 0.05f * static_cast<float>(step % 4);
        sample.cpu_clock = 3600;
        sample.mem_total = 16 * gib;
        sample.mem_used = 6 * gib;
        sample.net_rate = 120'000.0;
        // Eight equal cores, matching the inventory's eight performance cores rather than its
        // sixteen threads.
        sample.cores.resize(8, CoreFigures{{0.3f, 0.1f}, 3000, 2900});
        // One default entry per inventory graphics card, so sample and inventory lists line up by
        // index.
        sample.gpus.resize(inventory.graphics.size());
        // One 41-degree temperature per inventory drive.
        sample.drive_temps.resize(inventory.drives.size(), 41.0f);
        return sample;
    };
    return env;
}
