#pragma once
// The internet speed test's results and speedtests.txt: one result per line, the last ten.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Speeds in bits per second, delays in ms. A kept result has down or up.
struct SpeedResult {
    uint64_t time = 0;  // Unix seconds
    std::optional<double> down;
    std::optional<double> up;
    std::optional<double> delay;
    std::optional<double> jitter;
    std::optional<double> down_low;
    std::optional<double> down_high;
    std::optional<double> up_low;
    std::optional<double> up_high;
    std::optional<double> delay_low;
    std::optional<double> delay_high;
    std::optional<double> down_cut_s;  // only on a fresh result: never written
    std::optional<double> up_cut_s;
    std::vector<double> down_s;
    std::vector<double> up_s;
    std::vector<std::string> places;
    std::optional<std::string> down_from;  // "fast" or a location code; none for the given host
    std::optional<std::string> up_from;    // "fast" or none
    uint64_t used = 0;
    uint64_t link = 0;
    bool wifi = false;
    bool operator==(const SpeedResult&) const = default;
};

// One line's result; none when the line is not one.
std::optional<SpeedResult> parse_speed_line(std::string_view line);

// The result's line, without its line end.
std::string format_speed_line(const SpeedResult& result);

// The file's results, oldest first, at most ten; none for a missing or unreadable file
// (why in unread, as read_result_lines gives it).
std::vector<SpeedResult> read_speed_results(const std::string& path, std::string* unread = nullptr);

// Adds the result and rewrites the file through a ".tmp" sibling; gives the kept list. A file
// that exists but cannot be read is left alone and its read error given.
Result<std::vector<SpeedResult>> append_speed_result(const std::string& path, const SpeedResult& result);
