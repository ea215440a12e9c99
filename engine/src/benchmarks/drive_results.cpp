/*
 * Reads, parses, writes and selects drive test results kept one per line. read_drive_results keeps
 * the lines parse_drive_line accepts and then trims them with keep_last_results.
 * append_drive_result hands the same parser and format_drive_line to append_test_result, and
 * keep_drive_result passes that outcome on. Spaces in the volume and model are written as
 * underscores, but parsing turns them back into spaces only for the model. Speed arrays follow the
 * order of drive_test_kinds.
 */
#include "benchmarks/drive_results.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "benchmarks/result_file.h"

namespace {

// White-space runs become one "_", none at the ends.
std::string underscored(std::string_view text) {
    // "Some  Disk 1 " gives "Some_Disk_1".
    std::string joined;
    for (const std::string_view word : split_white_space(text)) {
        if (!joined.empty()) joined += '_';
        joined += word;
    }
    return joined;
}

}  // namespace

// reads[i] and writes[i] hold the speed of entry i, and measured_drives picks out indices 0 and 3.
const std::array<DriveTestKind, 4> drive_test_kinds = {{
    {"SEQ1M Q8T1", "LARGE FILES", 1'048'576, 8, false},
    {"SEQ1M Q1T1", "ONE LARGE FILE", 1'048'576, 1, false},
    {"RND4K Q32T1", "SMALL, MANY AT ONCE", 4'096, 32, true},
    {"RND4K Q1T1", "SMALL, ONE AT A TIME", 4'096, 1, true},
}};

std::vector<DriveResult> read_drive_results(const std::string& path, std::string* unread) {
    std::vector<DriveResult> results;
    for (const std::string& line : read_result_lines(path, unread)) {
        if (std::optional<DriveResult> result = parse_drive_line(line)) results.push_back(std::move(*result));
    }
    keep_last_results(results);
    return results;
}

DriveSpeeds parse_drive_speeds(std::string_view value) {
    DriveSpeeds speeds;
    // Up to four comma-separated values, each trimmed. "10,20" fills the first two and leaves the
    // rest empty, and values past the fourth are ignored.
    for (size_t i = 0; i < speeds.size(); ++i) {
        const size_t comma = value.find(',');
        speeds[i] = parse_result_rate(trim_white_space(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return speeds;
}

std::optional<DriveResult> parse_drive_line(std::string_view line) {
    // words point into this local copy, which is why each kept value is copied into a string
    // before returning.
    const std::string text = valid_utf8(line);
    const std::vector<std::string_view> words = split_white_space(text);
    if (words.empty()) return std::nullopt;
    // A line whose first word is not a whole number is dropped.
    const std::optional<uint64_t> time = parse_whole_number<uint64_t>(words[0]);
    if (!time) return std::nullopt;
    DriveResult result;
    result.time = *time;
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        // Words without "=" and unknown keys are skipped.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = words[i].substr(0, equals);
        const std::string_view value = words[i].substr(equals + 1);
        if (key == "r") result.reads = parse_drive_speeds(value);
        else if (key == "w") result.writes = parse_drive_speeds(value);
        else if (key == "volume") result.volume = std::string(value);
        else if (key == "model") {
            result.model = std::string(value);
            // Turns back the underscores format_drive_line wrote for spaces.
            std::replace(result.model.begin(), result.model.end(), '_', ' ');
        }
    }
    auto any = [](const DriveSpeeds& speeds) {
        return std::any_of(speeds.begin(), speeds.end(), [](const auto& speed) { return speed.has_value(); });
    };
    // A line with no speed at all is dropped as well.
    if (!any(result.reads) && !any(result.writes)) return std::nullopt;
    return result;
}

std::string format_drive_speeds(const DriveSpeeds& speeds) {
    std::string value;
    for (size_t i = 0; i < speeds.size(); ++i) {
        if (i > 0) value += ',';
        // A missing speed is written as "-".
        value += speeds[i] ? result_number_text(*speeds[i]) : "-";
    }
    return value;
}

std::string format_drive_line(const DriveResult& result) {
    return fmt::format("{} volume={} model={} r={} w={}", result.time, underscored(result.volume),
                       underscored(result.model), format_drive_speeds(result.reads), format_drive_speeds(result.writes));
}

Result<std::vector<DriveResult>> append_drive_result(const std::string& path, const DriveResult& result) {
    return append_test_result(path, result, parse_drive_line, format_drive_line);
}

std::vector<MeasuredDrive> measured_drives(const std::vector<DriveResult>& results) {
    std::vector<MeasuredDrive> measured;
    // Index 0 is SEQ1M Q8T1 and index 3 is RND4K Q1T1.
    for (const DriveResult& r : results) measured.push_back({r.volume, r.model, r.reads[0], r.reads[3]});
    return measured;
}

std::string keep_drive_result(const std::string& path, const DriveResult& result, std::vector<DriveResult>& shown) {
    return keep_shown_result(append_drive_result(path, result), result, shown);
}

std::vector<DriveChoice> drive_test_choices(const HardwareInfo* inventory) {
    std::vector<DriveChoice> choices;
    if (!inventory) return choices;
    for (const DriveInfo& drive : inventory->drives) {
        for (const VolumeInfo& volume : drive.volumes) choices.push_back({volume.name, drive.model});
    }
    // Sorted by volume, then by model; duplicates are kept.
    std::sort(choices.begin(), choices.end(), [](const DriveChoice& a, const DriveChoice& b) {
        return a.volume != b.volume ? a.volume < b.volume : a.model < b.model;
    });
    return choices;
}
