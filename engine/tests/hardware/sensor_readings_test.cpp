/*
 * Tests sensor_readings, which turns one HardwareSample and the HardwareInfo names into an ordered
 * list of SensorReading entries. It skips figures the sample lacks and names the source of each
 * reading.
 */
#include "hardware/sensor_readings.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> ids(const std::vector<SensorReading>& readings) {
    std::vector<std::string> out;
    for (const auto& r : readings) out.push_back(r.id);
    return out;
}

const SensorReading* find(const std::vector<SensorReading>& readings, std::string_view id) {
    for (const auto& r : readings)
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace

TEST(SensorReadings, WithoutTheDriverWindowsFiguresStillCome) {
    HardwareSample sample;
    sample.cpu_load = 0.25f;
    sample.cpu_clock = 3200;
    // Core entries are thread loads, clock and effective clock. Core 1 has no thread loads and so
    // gets no load reading, while core 2's NaN loads read as 0.
    sample.cores.push_back({{0.5f, 0.75f}, 3300, std::nullopt});
    sample.cores.push_back({{}, std::nullopt, 2000});
    sample.cores.push_back({{std::nanf(""), std::nanf("")}, std::nullopt, std::nullopt});
    sample.gpus.push_back({});
    sample.gpus[0].temperature = 55.5f;
    sample.gpus[0].dedicated_used = 1 << 30;
    // A total of 0 gives no memory reading.
    sample.mem_total = 0;
    sample.net_rate = 1000;
    HardwareInfo info;
    info.graphics.emplace_back().name = "Only Card";
    const auto readings = sensor_readings(sample, info);
    EXPECT_EQ(ids(readings), (std::vector<std::string>{"cpu.load", "cpu.clock", "cpu.core0.clock", "cpu.core0.load",
                                                      "cpu.core1.effective", "cpu.core2.load", "gpu0.temp",
                                                      "gpu0.vram", "net.rate"}));
    // Core numbers in labels start at 1, and a core's load is its highest thread load, 0.75 here.
    EXPECT_EQ(find(readings, "cpu.core0.clock")->label, "Core 1 clock");
    EXPECT_FLOAT_EQ(find(readings, "cpu.core0.load")->value, 0.75);
    EXPECT_EQ(find(readings, "cpu.core2.load")->value, 0);
    // With one card the group is the generic name; with two cards, in the next test, the card's
    // own name is used.
    EXPECT_EQ(find(readings, "gpu0.temp")->group, "Graphics card");
    EXPECT_EQ(find(readings, "gpu0.temp")->source, "Graphics kernel");
    EXPECT_EQ(find(readings, "net.rate")->unit, SensorUnit::BytesPerSecond);
}

TEST(SensorReadings, DriverSourcesCardNamesDrivesAndBoard) {
    HardwareSample sample;
    sample.cpu_temp = 61;
    sample.cpu_module = {ModuleStatus::Kind::Ready, "IntelMSR"};
    sample.gpus.resize(2);
    sample.gpus[1].fan_rpm = 1200;
    sample.gpus[1].nvidia = NvidiaFigures{};
    sample.gpus[1].nvidia->load = 0.3f;
    sample.mem_used = 1;
    sample.mem_total = 4;
    // The empty temperature is skipped, and the third has no drive in info. So only drive0
    // appears, labelled with the maker from its model.
    sample.drive_temps = {40.0f, std::nullopt, 35.0f};
    sample.board_fans.push_back({"CPUFANIN", "Processor fan", 900});
    sample.superio = {SuperIoStatus::Kind::Found, 0, "Nuvoton NCT6798D"};
    HardwareInfo info;
    info.graphics.emplace_back().name = "First";
    info.graphics.emplace_back().name = "NVIDIA GeForce RTX 3060";
    info.drives.resize(2);
    info.drives[0].model = "Samsung SSD";
    const auto readings = sensor_readings(sample, info);
    EXPECT_EQ(ids(readings), (std::vector<std::string>{"cpu.temp", "gpu1.fan", "gpu1.load", "mem.used", "drive0.temp",
                                                      "board.fan.CPUFANIN"}));
    // The module name is added only while the module is Ready, and the chip name only while a chip
    // is Found.
    EXPECT_EQ(find(readings, "cpu.temp")->source, "PawnIO, IntelMSR");
    EXPECT_EQ(find(readings, "gpu1.fan")->group, "NVIDIA GeForce RTX 3060");
    EXPECT_EQ(find(readings, "gpu1.load")->source, "NVIDIA's library");
    // Memory use is used over total, 1 / 4.
    EXPECT_EQ(find(readings, "mem.used")->value, 0.25);
    EXPECT_EQ(find(readings, "drive0.temp")->label, "Samsung");
    const SensorReading* fan = find(readings, "board.fan.CPUFANIN");
    EXPECT_EQ(fan->label, "Processor fan (CPUFANIN)");
    EXPECT_EQ(fan->source, "PawnIO, LpcIO, Nuvoton NCT6798D");

    sample.cpu_module = {ModuleStatus::Kind::Failed, "x"};
    sample.superio = {SuperIoStatus::Kind::NoChip, 0, ""};
    const auto plain = sensor_readings(sample, info);
    EXPECT_EQ(find(plain, "cpu.temp")->source, "PawnIO");
    EXPECT_EQ(find(plain, "board.fan.CPUFANIN")->source, "PawnIO, LpcIO");
}
