#pragma once
// The kernel's per-disk counters (/proc/diskstats), and from two readings of one disk the
// figures that Windows' disk counters give: reads and writes a second, seconds a read and a
// write, requests under way and the share of time idle.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the text: the counters since the disk appeared.
struct DiskStatLine {
    std::string name;
    uint64_t reads = 0;  // completed
    uint64_t read_ms = 0;  // spent on them
    uint64_t writes = 0;
    uint64_t write_ms = 0;
    uint64_t in_flight = 0;  // requests under way now
    uint64_t busy_ms = 0;  // time with any request under way
    bool operator==(const DiskStatLine&) const = default;
};

// The lines holding at least the fourteen fields every kernel since 2.6 writes; a shorter line,
// or one whose counters are not whole numbers, is left out.
std::vector<DiskStatLine> parse_diskstats(std::string_view text);

struct DiskRates {
    double reads = 0;  // a second
    double writes = 0;
    double read_time = 0;  // seconds a read, over the interval; 0 without reads
    double write_time = 0;
    double queue = 0;  // requests under way at the second reading
    double idle_percent = 100;
    bool operator==(const DiskRates&) const = default;
};

// Between two readings of one disk `seconds` apart. A counter that went back (a disk that came
// again under the same name) counts as no change; no time between them gives no rates.
DiskRates disk_rates(const DiskStatLine& before, const DiskStatLine& now, double seconds);
