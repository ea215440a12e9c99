#pragma once
// A minute of history per sensor, the sensor table's rows and the wording of sensor values.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "hardware/sensor_readings.h"

struct SensorRing {
    static constexpr size_t capacity = 60;
    std::vector<double> values;  // the last 60 values, oldest first
    double last = 0;
    double min = 0;    // since the ring was made
    double max = 0;
    double total = 0;
    uint64_t count = 0;
    SensorUnit unit = SensorUnit::Celsius;  // of the reading that made the ring
};

struct SensorMeta {
    std::string group;
    std::string label;
    std::string source;
};

struct SensorHistory {
    std::vector<std::string> order;  // ids of the latest recorded list with a finite value
    std::unordered_map<std::string, SensorRing> rings;
    std::unordered_map<std::string, SensorMeta> meta;
};

// One line of the sensor table.
struct SensorRow {
    std::string group;
    std::string label;
    std::string now;
    std::string lowest;
    std::string average;
    std::string highest;
    std::string source;
    bool operator==(const SensorRow&) const = default;
};

// Records one sample's readings; readings that are not finite are skipped.
void record_sensor_readings(SensorHistory& history, const std::vector<SensorReading>& readings);

// After a gap in the samples each ring's values restart with its last value; the statistics stay.
void restart_sensor_rings(SensorHistory& history);

std::vector<SensorRow> collect_sensor_rows(const SensorHistory& history);

// Chart points from 0 to 1, oldest first, over at least the unit's least span.
std::vector<float> ring_series(const SensorRing& ring);

// "47 °C", "1,200 RPM" style full wording with the unit.
std::string format_sensor_value(SensorUnit unit, double value);
// The compact wording of meter ends and lowest/highest captions.
std::string short_sensor_value(SensorUnit unit, double value);
// The value with at most `places` decimals, trailing zeros removed: 4.50 gives "4.5".
std::string trim_decimals(double value, int places);
