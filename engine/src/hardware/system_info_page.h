#pragma once
// The System info page as plain records: the list of the PC's parts, a tile for each with its
// status and any warning, the live sensor tiles, and the picked part's facts and sensor sections.
// Rebuilt from its inputs after every sample; it keeps nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "base/when_text.h"
#include "hardware/hardware_reader.h"
#include "hardware/part_lines.h"
#include "hardware/sensor_overview.h"
#include "sys/env.h"

struct SystemInfoInputs {
    const HardwareSample* sample = nullptr;    // none before the first sample
    const HardwareInfo* inventory = nullptr;   // none while it is being read
    const WindowsFacts* facts = nullptr;       // none before they are read
    const SensorHistory* history = nullptr;    // none reads as empty
    DriverInstallState install;
    bool elevated = false;
    bool modules = false;  // the build carries the sensor driver's modules
    PartKind picked = PartKind::Summary;
    bool loading = false;  // the page asked for the inventory while it was missing
    double scale = 1;      // the window's scale factor
    uint64_t now_file_time = 0;
    const LocalClock* clock = nullptr;  // converts moments for the Windows part; none leaves those rows out
    OwnSystem system = own_system();    // whose readings the texts speak of
    std::vector<MeasuredDrive> measured_drives;  // the drive test's latest figures, oldest first
};

// One part as the page shows it.
struct SystemPart {
    PartKind kind = PartKind::Summary;
    std::string key;
    std::string title;
    std::string name_line;
    std::string status_line;
    std::vector<PartSection> sections;
    std::vector<SensorSection> sensors;
    std::string attention;
    int32_t level = 0;  // 0 nothing to say, 2 needs attention or warm, 3 hot
};

// The first part whose key is byte for byte `key`, in `main` and then in `second`.
std::optional<SystemPart> find_part_by_key(std::string_view key, const std::vector<SystemPart>& main,
                                           const std::vector<SystemPart>& second);

struct PartAttention {
    std::string text;
    int32_t level = 0;
    bool operator==(const PartAttention&) const = default;
};

// The hottest meter without a note (the later of equals), else the first row that warns.
PartAttention part_attention(const std::vector<PartSection>& sections, const std::vector<SensorSection>& sensors);

// A sensor section as the page's row record, with no graphs drawn.
OverviewSection overview_section_row(const SensorSection& section);

// The chart of one sensor tile: points from 0 to 1, oldest first, and the image's size in pixels.
struct TileGraph {
    std::vector<float> points;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const TileGraph&) const = default;
};

struct SensorsHeadline {
    std::string detail;  // the overview's headline
    std::string text;    // its sentence
    int32_t state = 0;   // its level
};

// What the page shows; a list that is absent keeps the rows the page already has.
struct SystemInfoPage {
    std::string section;          // the picked part's key
    bool reading_hardware = false;
    std::string section_title;    // the picked part's name line
    std::string hardware_status;  // its status line
    std::string part_detail_note;  // closes a part with nothing to show
    std::optional<SensorsHeadline> sensors;
    std::optional<std::vector<SummaryNavRow>> part_list;
    std::optional<std::vector<SummaryPartRow>> part_overview;
    std::optional<std::vector<SummaryRow>> summary_rows;
    std::vector<std::optional<TileGraph>> summary_graphs;  // beside each summary row; none without a history
    std::optional<std::vector<PartSection>> part_facts;
    std::optional<std::vector<OverviewSection>> part_sensors;
    // Beside each sensor section, its meters' sensor ids in order (empty for a line without one).
    std::vector<std::vector<std::string>> part_sensor_ids;
};

SystemInfoPage build_system_summary(const SystemInfoInputs& in);
