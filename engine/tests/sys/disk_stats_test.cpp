#include "sys/disk_stats.h"

#include <gtest/gtest.h>

namespace {

// As a 5.x kernel writes it: 17 fields (older kernels 14, newer 20), a partition, a device with
// a "/" in its name, and lines that are not a disk's.
constexpr std::string_view diskstats =
    "   7       0 loop0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " 254       0 vda 35568 11448 3041738 13825 54594 54586 11036304 90399 2 17204 111208 6744 180 2803848 3676\n"
    " 254       1 vda1 35000 11000 3000000 13000 54000 54000 11000000 90000 0 17000 111000\n"
    " 104       0 cciss/c0d0 1 2 3 4 5 6 7 8 9 10 11\n"
    " 254      16 vdb 1 2 3 4 5 6 7 8 9 10\n"
    " 254      32 vdc 1 2 3 -4 5 6 7 8 9 10 11\n"
    " 254      48 vdd 1 2 3 x 5 6 7 8 9 10 11\r\n"
    "\n"
    "8 0 sda 10 0 80 40 20 0 160 100 1 500 600";

TEST(DiskStats, ParsesTheLinesWithEveryCounter) {
    const std::vector<DiskStatLine> lines = parse_diskstats(diskstats);
    const std::vector<DiskStatLine> want = {
        {"loop0", 0, 0, 0, 0, 0, 0},
        {"vda", 35568, 13825, 54594, 90399, 2, 17204},
        {"vda1", 35000, 13000, 54000, 90000, 0, 17000},
        {"cciss/c0d0", 1, 4, 5, 8, 9, 10},
        {"sda", 10, 40, 20, 100, 1, 500},
    };
    EXPECT_EQ(lines, want);
    EXPECT_TRUE(parse_diskstats("").empty());
}

TEST(DiskStats, RatesBetweenTwoReadings) {
    const DiskStatLine before{"sda", 100, 1000, 50, 500, 0, 2000};
    struct Case {
        const char* label;
        DiskStatLine now;
        double seconds;
        DiskRates want;
    };
    const Case cases[] = {
        {"reads and writes over two seconds, busy a quarter of the time",
         {"sda", 140, 2000, 60, 5500, 3, 2500}, 2, {20, 5, 0.025, 0.5, 3, 75}},
        {"nothing done", before, 1, {0, 0, 0, 0, 0, 100}},
        {"busy longer than the interval counts as always busy", {"sda", 100, 1000, 50, 500, 1, 5000}, 1, {0, 0, 0, 0, 1, 0}},
        {"counters that went back count as no change", {"sda", 1, 1, 1, 1, 0, 1}, 1, {0, 0, 0, 0, 0, 100}},
        {"no time between them gives no rates", {"sda", 140, 1200, 60, 1500, 3, 2500}, 0, {0, 0, 0, 0, 3, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(disk_rates(before, c.now, c.seconds), c.want) << c.label;
}

}  // namespace
