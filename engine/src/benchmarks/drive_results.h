#pragma once
// The drive test's four kinds of test, drivetests.txt (the last ten results) and the volumes
// the user can test.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "hardware/inventory.h"
#include "hardware/part_sections.h"

struct DriveTestKind {
    const char* name;     // "SEQ1M Q8T1"
    const char* caption;  // "LARGE FILES"
    uint32_t block_bytes;
    uint32_t in_flight;
    bool random;
};

// In the order every result keeps its speeds.
extern const std::array<DriveTestKind, 4> drive_test_kinds;

using DriveSpeeds = std::array<std::optional<double>, 4>;  // bytes per second

struct DriveResult {
    uint64_t time = 0;   // when kept, seconds since 1970 UTC
    std::string volume;  // "C:"
    std::string model;
    DriveSpeeds reads;
    DriveSpeeds writes;
    bool operator==(const DriveResult&) const = default;
};

// The file's results, the last ten; none when it is missing or unreadable (why in unread, as
// read_result_lines gives it).
std::vector<DriveResult> read_drive_results(const std::string& path, std::string* unread = nullptr);

// "{time} volume={} model={} r={},{},{},{} w={},{},{},{}"; none without a time or any speed.
std::optional<DriveResult> parse_drive_line(std::string_view line);
DriveSpeeds parse_drive_speeds(std::string_view value);
std::string format_drive_line(const DriveResult& result);
std::string format_drive_speeds(const DriveSpeeds& speeds);

Result<std::vector<DriveResult>> append_drive_result(const std::string& path, const DriveResult& result);

// The figures the Drives part weighs a drive's reported kind against, one a result, oldest first.
std::vector<MeasuredDrive> measured_drives(const std::vector<DriveResult>& results);

// Keeps a finished test's result in the file and in shown; the notice, empty when it was kept.
std::string keep_drive_result(const std::string& path, const DriveResult& result, std::vector<DriveResult>& shown);

struct DriveChoice {
    std::string volume;
    std::string model;
    bool operator==(const DriveChoice&) const = default;
};

// Every volume of every drive with its drive's model, by volume then model; none without an
// inventory.
std::vector<DriveChoice> drive_test_choices(const HardwareInfo* inventory);
