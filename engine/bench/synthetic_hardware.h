/*
 * Builds a fixed inventory and one sample in the constructor, then records sixty sensor readings
 * into the history, changing only the processor temperature between them. The readings are taken
 * from both sample and info, so both are filled in before the loop runs. Every instance holds the
 * same data, so a benchmark can build one and reuse it.
 */
#pragma once
// A PC of 16 cores, 2 graphics cards, 4 drives and a wired network, with a full minute of
// sensor history, for the benchmarks of the System info page.

#include <fmt/format.h>

#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "hardware/sensor_history.h"
#include "hardware/sensor_readings.h"

struct SyntheticHardware {
    static constexpr uint64_t gib = uint64_t{1} << 30;
    HardwareInfo info;
    HardwareSample sample;
    SensorHistory history;

    SyntheticHardware() {
        ProcessorInfo processor;
        processor.name = "Synthetic 16-Core Processor";
        processor.performance_cores = 16;
        processor.threads = 32;
        processor.base_mhz = 3400;
        info.processor = processor;
        info.total_memory = 32 * gib;
        for (uint32_t s = 0; s < 4; ++s) {
            MemoryStick stick;
            stick.slot = fmt::format("DIMM {}", s);
            stick.bank = fmt::format("BANK {}", s);
            stick.size_bytes = 8 * gib;
            stick.speed_mts = 3200;
            stick.configured_mts = 3200;
            info.memory_sticks.push_back(stick);
        }
        for (uint32_t g = 0; g < 2; ++g) {
            GraphicsCard card;
            card.name = fmt::format("Synthetic Graphics {}", g);
            // 128 << 20 is 128 MiB, so the first card has little dedicated memory and the second
            // has 8 GiB.
            card.dedicated_bytes = g == 0 ? 128 << 20 : 8 * gib;
            info.graphics.push_back(card);
        }
        for (uint32_t d = 0; d < 4; ++d) {
            DriveInfo drive;
            drive.model = fmt::format("Synthetic SSD {}", d);
            drive.kind = DriveKind::Nvme;
            drive.size_bytes = 1'000'204'886'016;
            drive.device_number = d;
            // Volume letters run from C to F, and each volume gets the figures 200 GiB and 900
            // GiB.
            drive.volumes = {{fmt::format("{}:", static_cast<char>('C' + d)), 200 * gib, 900 * gib}};
            info.drives.push_back(drive);
        }
        NetworkAdapter adapter;
        adapter.alias = "Ethernet";
        adapter.kind = AdapterKind::Wired;
        adapter.connected = true;
        adapter.link_bits_per_second = 1'000'000'000;
        info.network_adapters.push_back(adapter);

        // All 16 cores get the same figures, so only the number of cores changes the page's size.
        for (uint32_t c = 0; c < 16; ++c) sample.cores.push_back({{0.3f, 0.1f}, 4200, 4000});
        sample.gpus.resize(2);
        for (GpuFigures& gpu : sample.gpus) {
            gpu.temperature = 60;
            gpu.dedicated_used = 2 * gib;
            gpu.fan_rpm = 1200;
        }
        sample.drive_temps = {40.0f, 41.0f, 42.0f, 43.0f};
        sample.cpu_load = 0.2f;
        sample.cpu_clock = 4100;
        sample.cpu_temp = 65;
        sample.mem_used = 12 * gib;
        sample.mem_total = 32 * gib;
        sample.net_rate = 100'000;
        for (int pass = 0; pass < 60; ++pass) {
            // The temperature cycles through 60 to 69, and each pass takes new readings from the
            // sample, so the history does not hold one repeated value.
            sample.cpu_temp = 60.0f + static_cast<float>(pass % 10);
            record_sensor_readings(history, sensor_readings(sample, info));
        }
    }
};
