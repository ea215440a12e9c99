#pragma once
// The memory, drive and stress test panels as the window shows them, built whole from the
// results, the running test, the notices and the inventory.

#include <optional>
#include <string>
#include <vector>

#include "base/ui_rows.h"
#include "base/when_text.h"
#include "benchmarks/drive_test.h"
#include "benchmarks/memory_results.h"
#include "benchmarks/stress_results.h"
#include "hardware/part_wording.h"

// A kept result's time (seconds since 1970 UTC) in words; empty when it has no local time.
std::string result_when_text(uint64_t time, const LocalClock& clock);

// "Latest test: " and the parts known, joined by commas; empty when none is known.
std::string latest_test_text(const std::vector<std::string_view>& parts);

// A tile of a rate in GB/s; without a rate, an empty value and "not measured".
BenchTile gbps_tile(std::string label, std::optional<double> rate, std::string note);

// The last progress of a running memory test.
struct MemoryRunState {
    uint8_t phase = 0;
    float fraction = 0;
    double best = 0;
};

// sticks and channels are the current inventory's; none while it is not known.
BenchView memory_test_panel(const std::vector<MemoryResult>& results, const std::string& notice,
                            const std::optional<MemoryRunState>& run, const std::vector<MemoryStick>* sticks,
                            const ChannelGuess& channels, const LocalClock& clock);

// A running drive test: its last progress and what it runs on.
struct DriveRunState {
    DriveProgress progress;
    std::string volume;
    std::string model;
};

BenchView drive_test_panel(const std::vector<DriveResult>& results, const std::string& notice,
                           const std::optional<std::string>& chosen_volume, const std::optional<DriveRunState>& run,
                           const HardwareInfo* inventory, const LocalClock& clock, OwnSystem system = own_system());

// A running stress test: its last progress and the readings followed since it started.
struct StressRunState {
    double elapsed = 0;
    uint64_t errors = 0;
    StressReadings readings;
};

// logical_processors as the system reports them (0 when it cannot tell); kind_name from
// stress_kind_name(); modules: the copy carries the sensor driver's modules, so a missing
// temperature or power reading "needs the driver" (without them it is "not read").
BenchView stress_test_panel(const std::vector<StressResult>& results, const std::string& notice, uint32_t length_choice,
                            const std::optional<StressRunState>& run, uint32_t logical_processors,
                            const std::string& kind_name, const LocalClock& clock, bool modules);
