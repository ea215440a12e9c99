#pragma once
// The records of the sensor overview and the meter builder every section uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/sensor_history.h"

struct OverviewTile {
    std::string part;
    std::string value;
    std::string detail;
    std::string sensor_id;  // the ring the tile charts; empty when none
};

struct SensorCoreBar {
    std::vector<float> thread_loads;
    std::string clock;  // "4.2" for 4200 MHz; empty without a clock
};

struct SensorMeterStats {
    std::string lowest_text;  // "{} lowest"
    std::string highest_text;
    std::string min_text;
    std::string max_text;
    float now_pos = 0;
    float min_pos = 0;
    float max_pos = 0;
    float mark_pos = -1;  // -1 without a mark
};

struct SensorMeter {
    std::string id;  // empty for a text line
    std::string label;
    std::string now;
    std::string note;  // a gap line's reason
    std::optional<SensorMeterStats> stats;
    int32_t level = 0;  // 0 normal, 2 warm, 3 hot
};

struct MeterLimits {
    bool on = false;
    float warm = 0;
    float hot = 0;
};

enum class SensorAction { None = 0, SetUpSensors = 1, RestartAsAdmin = 2 };

struct SensorSection {
    std::string title;
    std::string subtitle;
    std::vector<SensorCoreBar> cores;
    std::string busiest;
    std::vector<SensorMeter> meters;
    std::string note;
    std::optional<std::string> status;
    std::string action_note;
    std::string action_label;
    SensorAction action = SensorAction::None;
};

struct SensorOverview {
    std::string headline;
    std::string sentence;
    uint32_t level = 0;
    std::vector<OverviewTile> tiles;
    std::vector<SensorSection> sections;
    std::vector<SensorSection> gpu_sections;
};

// The driver installer's progress as the app keeps it.
struct DriverInstallState {
    enum class Kind { NotStarted, InProgress, Finished };
    Kind kind = Kind::NotStarted;
    std::string text;     // InProgress: what is happening; Finished: the sentence
    bool failed = false;  // Finished only
};

// One meter line from a sensor's ring, its scale widened to the values seen; none without a ring.
std::optional<SensorMeter> overview_meter(const SensorHistory& history, const std::string& id, std::string label,
                                            double lo, double hi, std::optional<double> mark, MeterLimits limits);

// A line where a value is missing, with the reason.
SensorMeter gap_line(std::string label, std::string reason);
// A line of plain information.
SensorMeter information_line(std::string label, std::string text);
