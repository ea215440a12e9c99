#pragma once
// One hardware sample as a flat list of named sensor values with their units.

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"

enum class SensorUnit : uint8_t { Celsius, Rpm, Volts, Watts, Percent, Megahertz, Bytes, BytesPerSecond };

struct SensorReading {
    std::string id;      // "cpu.temp", "gpu0.fan", "drive1.temp", "net.rate"
    std::string group;   // "Processor", a card's name, "Memory", "Drives", "Network", "Board"
    std::string label;   // "Temperature", "Core 3 clock"
    std::string source;  // "Windows counters" (Linux: "The kernel's /proc and /sys files"), "PawnIO, IntelMSR"
    double value = 0;    // in the unit's base quantity; Percent is a share from 0 to 1
    SensorUnit unit = SensorUnit::Celsius;
};

// Every figure the sample has, in a fixed order; a missing figure gives no reading.
std::vector<SensorReading> sensor_readings(const HardwareSample& sample, const HardwareInfo& info);
