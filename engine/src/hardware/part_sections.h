#pragma once
// The inventory put into words for an ordinary user: one section per part of the PC, each row a
// fact with a short note, and one sentence that sums the PC up.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_rows.h"
#include "hardware/inventory.h"
#include "sys/env.h"

// Where the processor's and the board's sensors would show in a build without the sensor driver's
// modules (driver_modules_built_in): the window's sensor sections, --hardware and the report.
constexpr const char* no_sensor_modules_text = "This copy of Varnoke cannot read processor or board sensors.";

// `sensor_modules`: whether this build carries the sensor driver's modules; without them the
// Temperature row says that this copy cannot read it.
// `system`: whose programs use the processor's virtualisation (Linux has no Windows Sandbox or WSL).
PartSection processor_section(const ProcessorInfo& processor, bool sensor_modules, OwnSystem system = own_system());
PartSection graphics_section(const GraphicsCard& card);

// What the latest drive test measured on a volume, in bytes a second.
struct MeasuredDrive {
    std::string volume;  // "C:"
    std::string model;
    std::optional<double> large_read;  // large pieces, many at once
    std::optional<double> small_read;  // small pieces, one at a time
    bool operator==(const MeasuredDrive&) const = default;
};

// Small pieces read one at a time below this many bytes a second is a spinning drive's pace.
constexpr double hard_drive_small_read_pace = 5'000'000;

// The measured speed that rules out the kind the system reports ("large pieces at 6,279 MB/s"),
// none when the figures fit it: no spinning drive reads large pieces faster than 400 MB/s or
// small ones at a solid-state drive's pace, and no SATA link carries more than 600 MB/s. Slow
// figures rule out nothing: a drive may be worn or busy.
std::optional<std::string> kind_contradiction(DriveKind kind, const MeasuredDrive& measured);

// `measured`: the drive test's latest figures on one of its volumes, if any; where they rule out
// the reported kind, the Kind row names it as reported, not as fact.
PartSection drive_section(const DriveInfo& drive, OwnSystem system = own_system(), const MeasuredDrive* measured = nullptr);
PartSection network_section(const NetworkAdapter& adapter);
PartSection display_section(const DisplayInfo& display);
PartSection battery_section(const BatteryInfo& battery);
// None when neither the board nor the firmware gives a row.
std::optional<PartSection> board_section(const HardwareInfo& info);
PartSection memory_section(const HardwareInfo& info);

// How the memory sticks fill the channels, guessed from their slot and bank labels.
struct ChannelGuess {
    enum class Kind { Single, SingleBySlotNames, Channels, LikelyDual, Unknown };
    Kind kind = Kind::Unknown;
    uint32_t channels = 0;  // Channels: 2 or more; LikelyDual: 2
    bool operator==(const ChannelGuess&) const = default;
};
ChannelGuess memory_channel_guess(const std::vector<MemoryStick>& sticks);

// The network adapters worth a section: connected wired and Wi-Fi ones, or all of them when none is.
std::vector<const NetworkAdapter*> shown_network_adapters(const std::vector<NetworkAdapter>& adapters);

// Every part's section in the page's order.
std::vector<PartSection> hardware_part_sections(const HardwareInfo& info, bool sensor_modules);
// "This PC has a 8-core processor, 16 GB of memory, <card> and 2 drives."; empty when nothing is known.
std::string hardware_summary_line(const HardwareInfo& info);
