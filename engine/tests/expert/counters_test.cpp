/*
 * Tests the counter helpers that turn performance-counter instance values into per-core, per-disk
 * and memory figures, plus opening and reading the live sets. Raw instance values are first
 * gathered into maps without their totals. core_figures and disk_figures read a vector of such
 * maps, one per counter, where the index decides what a value means. fill_memory_counters reads a
 * list of optional values by index in the same way. The live test reads the machine's real sets,
 * and off Windows it checks the disk names against /sys/block.
 */
#include "expert/counters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "sys/memory_info.h"
#include "sys/system.h"

namespace {

// The processor map drops "0,_Total", "1,_Total" and "_Total", and a repeated name keeps its later
// value, so "0,0" ends as 5. The disk map drops only the exact name "_Total" and keeps a name that
// merely contains it.
TEST(ExpertCounters, InstanceMapsLeaveOutTheirTotals) {
    const InstanceValues processor = {{"0,0", 1}, {"0,1", 2}, {"0,_Total", 9}, {"1,0", 3}, {"1,_Total", 9}, {"_Total", 9}, {"0,0", 5}};
    const InstanceMap by_instance = counter_values_by_instance(processor);
    EXPECT_EQ(by_instance, (InstanceMap{{"0,0", 5}, {"0,1", 2}, {"1,0", 3}}));
    const InstanceValues disk = {{"0 C:", 1}, {"1 D: _Total backup", 2}, {"_Total", 3}};
    EXPECT_EQ(counter_values_without_total(disk), (InstanceMap{{"0 C:", 1}, {"1 D: _Total backup", 2}}));
}

// Names compare first by the part before the comma, then by the number after it, both as numbers,
// so "0,2" comes before "0,10". A part that is not a number sorts last. A name with no comma
// counts as number 0. A name is not before itself.
TEST(ExpertCounters, ProcessorNameOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool before;
    };
    const Case cases[] = {
        {"0,2", "0,10", true}, {"0,10", "1,0", true}, {"1,0", "0,63", false},
        {"x,0", "5,5", false},  // not a number counts as the largest
        {"3", "3,1", true},     // no comma: number 0
        {"0,1", "0,1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(processor_name_before(c.a, c.b), c.before) << c.a << " " << c.b;
}

// The cores are all names found in the maps, in processor order. For "0,2", map 0 holds 120 and
// map 1 holds 3000, giving 3000 × 120 / 100 = 3600 MHz. Map 2's values of 150 and -3 are held to
// busy 1 and 0. Map 3 gives parked 1 at 0.5, 0 at 0.49, and 2 when the value is missing. Map 4's
// 100 gives speed_allowed 1. An empty vector gives no cores.
TEST(ExpertCounters, CoreFiguresFromTheMaps) {
    std::vector<InstanceMap> maps(7);
    maps[2] = {{"0,10", 50}, {"0,2", 150}, {"1,0", -3}};
    maps[0] = {{"0,2", 120}, {"0,3", 100}};
    maps[1] = {{"0,2", 3000}, {"0,3", 0}};
    maps[3] = {{"0,2", 0.5}, {"0,10", 0.49}};
    maps[4] = {{"0,2", 100}};
    const std::vector<LogicalCoreFigures> cores = core_figures(maps);
    ASSERT_EQ(cores.size(), 4u);
    EXPECT_EQ(cores[0].name, "0,2");
    EXPECT_EQ(cores[0].clock_mhz, 3600u);
    EXPECT_EQ(cores[0].busy, 1.0f);
    EXPECT_EQ(cores[0].parked, 1);
    EXPECT_EQ(cores[0].speed_allowed, 1.0f);
    EXPECT_FALSE(cores[0].dpc);
    EXPECT_EQ(cores[1].name, "0,3");
    EXPECT_FALSE(cores[1].clock_mhz) << "a frequency of 0 gives no clock";
    EXPECT_FALSE(cores[1].busy);
    EXPECT_EQ(cores[1].parked, 2);
    EXPECT_EQ(cores[2].name, "0,10");
    EXPECT_EQ(cores[2].parked, 0);
    EXPECT_EQ(cores[3].name, "1,0");
    EXPECT_EQ(cores[3].busy, 0.0f);
    EXPECT_TRUE(core_figures({}).empty()) << "no processor set";
}

// The disks are all names in the maps, sorted as text. Map 5 holds an idle share: 25 gives busy
// 0.75, 130 is held to 0, and a missing value gives 0.
TEST(ExpertCounters, DiskFiguresByName) {
    std::vector<InstanceMap> maps(6);
    maps[0] = {{"1 D:", 4}, {"0 C:", 2}, {"0 C: E:", 1}};
    maps[2] = {{"0 C:", 0.004}};
    maps[5] = {{"0 C:", 25}, {"1 D:", 130}};
    const std::vector<DiskFigures> disks = disk_figures(maps);
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].name, "0 C:");
    EXPECT_EQ(disks[1].name, "0 C: E:");
    EXPECT_EQ(disks[2].name, "1 D:");
    EXPECT_DOUBLE_EQ(disks[0].reads, 2);
    EXPECT_DOUBLE_EQ(disks[0].read_time, 0.004);
    EXPECT_FLOAT_EQ(disks[0].busy, 0.75f);
    EXPECT_FLOAT_EQ(disks[1].busy, 0);
    EXPECT_FLOAT_EQ(disks[2].busy, 0);
}

// counter_bytes turns a counter value into a byte count. A missing, NaN or infinite value gives
// none, a negative gives 0, a fraction is cut (1234.9 becomes 1234), and a value too large stops
// at UINT64_MAX.
TEST(ExpertCounters, MemoryFigures) {
    struct Case {
        std::optional<double> value;
        std::optional<uint64_t> bytes;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {std::nan(""), std::nullopt}, {INFINITY, std::nullopt},
        {-5, 0},  {1234.9, 1234}, {1e30, UINT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(counter_bytes(c.value), c.bytes);

    MemoryFigures figures;
    // Index 0 is modified, 4 is free and zero, 5 is driver resident and 6 is system cache. Standby
    // adds indices 1 to 3, which is 3 in the short set, and stays unset when any of them is
    // missing.
    fill_memory_counters(figures, {100.0, 1.0, 2.0, std::nullopt, 400.0, 500.0, 600.0}, 7);
    EXPECT_EQ(figures.modified, 100u);
    EXPECT_FALSE(figures.standby) << "reserve bytes could not be read";
    EXPECT_EQ(figures.free_and_zero, 400u);
    EXPECT_EQ(figures.system_cache_resident, 600u);
    EXPECT_EQ(figures.compressed, 7u);

    // A set that holds fewer counters than asked for: the missing index is skipped, not read.
    MemoryFigures short_set;
    fill_memory_counters(short_set, {1.0, 1.0, 1.0, 1.0, 5.0, 6.0}, std::nullopt);
    EXPECT_EQ(short_set.standby, 3u);
    EXPECT_EQ(short_set.driver_resident, 6u);
    EXPECT_FALSE(short_set.system_cache_resident);
    MemoryFigures none;
    fill_memory_counters(none, {}, std::nullopt);
    EXPECT_EQ(none, MemoryFigures{});
}

// Asking for no set opens nothing. Every core name read from the live sets holds a comma.
TEST(ExpertCounters, OpenAndReadThePcsSets) {
    EXPECT_FALSE(open_expert_counters(false, false, false));
    auto counters = open_expert_counters(true, true, true);
    ASSERT_TRUE(counters);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // rates need time between collections
    const CounterReadings readings = read_counter_readings(*counters);
    EXPECT_GT(readings.memory.total_physical, 0u);
    EXPECT_LE(readings.memory.available_physical, readings.memory.total_physical);
    for (const LogicalCoreFigures& core : readings.cores) EXPECT_NE(core.name.find(','), std::string::npos) << core.name;
#ifndef _WIN32
    // The Linux stand-in gives one core per processor, and the commit figures of /proc/meminfo.
    EXPECT_EQ(readings.cores.size(), processor_count());
    EXPECT_GT(readings.memory.commit_limit, 0u);
    EXPECT_FALSE(readings.memory.installed);
    // One disk a whole disk with a device behind it, as /sys/block lists them; neither
    // partitions nor loop, RAM or mapped devices.
    std::vector<std::string> whole_disks;
    // Only /sys/block entries with a "device" link count. A '!' in the name is turned into '/' so
    // the name matches the disk names in the readings.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block")) {
        std::string name = entry.path().filename().string();
        if (!std::filesystem::exists(entry.path() / "device")) continue;
        std::replace(name.begin(), name.end(), '!', '/');
        whole_disks.push_back(name);
    }
    std::sort(whole_disks.begin(), whole_disks.end());
    std::vector<std::string> names;
    for (const DiskFigures& disk : readings.disks) {
        names.push_back(disk.name);
        EXPECT_TRUE(disk.busy >= 0 && disk.busy <= 1) << disk.name;
        EXPECT_GE(disk.reads, 0) << disk.name;
    }
    EXPECT_EQ(names, whole_disks);
#endif
}

// Values are in kB and are multiplied by 1024, so 3 kB committed is 3072 and a 2 kB limit is 2048.
// Cached fills the sixth field (5 kB gives 5120) and SwapCached is not taken for it. A missing
// line, a value that is not a number, or a longer key such as CommitLimitX makes the whole parse
// fail.
TEST(ExpertCounters, MeminfoCommitFigures) {
    EXPECT_EQ(parse_meminfo_commit("MemTotal: 100 kB\nCommitLimit:   2 kB\nCommitted_AS:    3 kB\n"),
              (CommitFigures{3072, 2048, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(parse_meminfo_commit("Cached:  5 kB\nSwapCached: 9 kB\nCommitLimit: 2 kB\nCommitted_AS: 3 kB\n"),
              (CommitFigures{3072, 2048, std::nullopt, std::nullopt, std::nullopt, 5120}));
    EXPECT_FALSE(parse_meminfo_commit("CommitLimit: 2 kB\n"));
    EXPECT_FALSE(parse_meminfo_commit("CommitLimit: x kB\nCommitted_AS: 3 kB"));
    EXPECT_FALSE(parse_meminfo_commit("CommitLimitX: 2 kB\nCommitted_AS: 3 kB"));
}

}  // namespace
