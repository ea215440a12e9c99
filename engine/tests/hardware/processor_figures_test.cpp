/*
 * Tests processor figures: parsing a packed topology buffer into per-core lists of logical
 * processor names, merging per-processor counter maps into load and clock figures, and grouping
 * those into cores with whole-CPU averages. It also covers counter-array parsing and the register
 * arithmetic for temperatures, energy and power. Byte buffers are built by hand, so the helper
 * offsets must match the ones the parsers read.
 */
#include "hardware/processor_figures.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "hardware/driver_sessions.h"

namespace {

// A RelationProcessorCore record with the given (group, mask) affinities.
void add_core(std::vector<std::byte>& out, std::vector<std::pair<uint16_t, uint64_t>> affinities,
              uint32_t relationship = 0, uint16_t group_count_override = 0xFFFF) {
    // Layout: relationship at byte 0, total size at 4, group count at 30, then from byte 32 one
    // 16-byte entry per group. Each entry holds an 8-byte mask, with a 2-byte group at +8. One
    // affinity gives a 48-byte record.
    const uint32_t size = static_cast<uint32_t>(32 + 16 * affinities.size());
    std::vector<std::byte> record(size);
    std::memcpy(record.data(), &relationship, 4);
    std::memcpy(record.data() + 4, &size, 4);
    // 0xFFFF means the count comes from affinities, so a record can claim more groups than it
    // holds.
    const uint16_t count =
        group_count_override == 0xFFFF ? static_cast<uint16_t>(affinities.size()) : group_count_override;
    std::memcpy(record.data() + 30, &count, 2);
    for (size_t i = 0; i < affinities.size(); ++i) {
        std::memcpy(record.data() + 32 + 16 * i, &affinities[i].second, 8);
        std::memcpy(record.data() + 32 + 16 * i + 8, &affinities[i].first, 2);
    }
    out.insert(out.end(), record.begin(), record.end());
}

using Names = std::vector<std::vector<std::string>>;

}  // namespace

TEST(CoreMap, RecordsOfBothGroups) {
    std::vector<std::byte> bytes;
    add_core(bytes, {{0, 0b11}});
    add_core(bytes, {{0, 0b1100}}, 2);  // a cache record: skipped
    add_core(bytes, {{1, 0b1010}});
    add_core(bytes, {{0, 0}});  // no processor: no core
    add_core(bytes, {{0, 1u << 4}, {1, 1}}, 0, 5);  // group count beyond the record: only what fits
    // Each set mask bit becomes a group,bit name, so 0b1010 in group 1 gives 1,1 and 1,3. The last
    // record claims 5 groups, but its 64 bytes hold only two entries.
    EXPECT_EQ(core_map_from_topology(bytes), (Names{{"0,0", "0,1"}, {"1,1", "1,3"}, {"0,4", "1,0"}}));

    // A record that runs past the end, or a size below 8, stops the walk.
    std::vector<std::byte> cut = bytes;
    // Dropping one byte leaves the last record short, so only the first two cores survive.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(core_map_from_topology(cut).size(), 2u);
    EXPECT_TRUE(core_map_from_topology(std::vector<std::byte>(7)).empty());
    EXPECT_TRUE(core_map_from_topology(std::vector<std::byte>(64)).empty());
}

TEST(ProcessorFigures, LogicalFiguresAndCores) {
    const std::map<std::string, double> busy = {{"0,0", 150}, {"0,1", 20}, {"0,2", 50}};
    const std::map<std::string, double> perf = {{"0,0", 150}, {"0,1", 100}, {"0,3", 100}};
    const std::map<std::string, double> freq = {{"0,0", 3000}, {"0,1", 0}, {"0,3", 2000}};
    const std::map<std::string, double> util = {{"0,0", 0}, {"0,3", 50}};
    // Load is busy over 100, capped at 1, so 150 gives 1.0. Clock is frequency times perf over
    // 100: 3000 × 150 / 100 = 4500. Effective clock is clock times utility over 100: 2000 × 50 /
    // 100 = 1000. A key in any map makes an entry, hence four.
    const auto figures = logical_processor_figures(busy, perf, freq, util);
    ASSERT_EQ(figures.size(), 4u);
    EXPECT_EQ(figures.at("0,0").load, 1.0f);
    EXPECT_EQ(figures.at("0,0").clock, 4500u);
    EXPECT_EQ(figures.at("0,0").effective_clock, 0u);  // a utility of 0 is kept
    EXPECT_FALSE(figures.at("0,1").clock);             // frequency 0
    EXPECT_FALSE(figures.at("0,3").load);
    EXPECT_EQ(figures.at("0,3").effective_clock, 1000u);

    // A thread with no load counts as 0 in thread_loads. The CPU load averages only the three
    // threads that have one. Both CPU clocks average the known values: (4500 + 2000) / 2 = 3250
    // and (0 + 1000) / 2 = 500.
    const auto cores = processor_figures(figures, {{"0,0", "0,1"}, {"0,2", "0,3"}});
    ASSERT_EQ(cores.cores.size(), 2u);
    EXPECT_EQ(cores.cores[0].thread_loads, (std::vector<float>{1.0f, 0.2f}));
    EXPECT_EQ(cores.cores[0].clock, 4500u);
    EXPECT_EQ(cores.cores[1].thread_loads, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(cores.cores[1].clock, 2000u);
    EXPECT_FLOAT_EQ(*cores.cpu_load, (1.0f + 0.2f + 0.5f) / 3);
    EXPECT_EQ(cores.cpu_clock, 3250u);
    EXPECT_EQ(cores.cpu_effective_clock, 500u);
    EXPECT_TRUE(processor_figures({}, {{"0,0"}}).cores.empty());
}

TEST(ProcessorFigures, WithoutTopologyEachProcessorIsACoreInNumberOrder) {
    std::map<std::string, LogicalFigures> figures;
    for (const char* name : {"0,10", "0,2", "1,0", "x", "0,1"}) figures[name].load = 0.5f;
    const auto out = processor_figures(figures, {});
    EXPECT_EQ(out.cores.size(), 5u);
    std::vector<std::string> names = {"0,10", "0,2", "1,0", "x", "0,1", "0"};
    // Names sort on each comma part as a number, so 0,2 comes before 0,10, and a name that is not
    // numeric goes last.
    sort_instance_names(names);
    EXPECT_EQ(names, (std::vector<std::string>{"0", "0,1", "0,2", "0,10", "1,0", "x"}));
}

TEST(ProcessorFigures, CounterValuesLeaveOutTotals) {
    // An instance containing _Total, alone or after a group, is dropped.
    const auto values = counter_values_by_instance({{"0,0", 5}, {"0,_Total", 9}, {"_Total", 9}, {"1,3", 7}});
    EXPECT_EQ(values, (std::map<std::string, double>{{"0,0", 5}, {"1,3", 7}}));
}

TEST(ProcessorFigures, CounterArrayBuffer) {
    // Two items, then their names; the second's value is not finite.
    std::vector<std::byte> buffer(24 * 3 + 16);
    const uint64_t base = 0x10000;
    const auto put_item = [&](size_t i, uint64_t name_at, double value) {
        const uint64_t pointer = base + name_at;
        std::memcpy(buffer.data() + 24 * i, &pointer, 8);
        std::memcpy(buffer.data() + 24 * i + 16, &value, 8);
    };
    const char16_t name[] = u"1,3";
    std::memcpy(buffer.data() + 72, name, sizeof name);
    put_item(0, 72, 42.5);
    put_item(1, 72, NAN);
    put_item(2, 4096, 1);  // a name outside the buffer
    EXPECT_EQ(parse_counter_array(buffer, base, 3), (CounterArray{{"1,3", 42.5}}));
    EXPECT_EQ(parse_counter_array(buffer, base, 100).size(), 1u);
}

TEST(ProcessorRegisters, TemperaturesOffsetsAndEnergy) {
    const struct {
        const char* name;
        float offset;
    } offsets[] = {
        {"AMD Ryzen 7 1700X Eight-Core Processor", 20}, {"AMD Ryzen Threadripper 2950X 16-Core", 27},
        {"AMD Ryzen 7 2700 Eight-Core Processor", 0},   {"AMD Ryzen 7 2700X", 10},
        {"AMD Ryzen 9 2950X", 0},                       {"", 0},
    };
    for (const auto& c : offsets) EXPECT_EQ(amd_tctl_offset(c.name), c.offset) << c.name;

    // The limit comes from bits 16 up, and 0 and 255 are rejected. The reading of 30 at bit 16 is
    // subtracted from 100 to give 70.
    EXPECT_FALSE(intel_tjmax(0));
    EXPECT_FALSE(intel_tjmax(255u << 16));
    EXPECT_FALSE(intel_tjmax(std::nullopt));
    EXPECT_EQ(intel_tjmax(100u << 16), 100.0f);
    EXPECT_EQ(intel_package_temperature(100, (30u << 16) | (1u << 31)), 70.0f);

    // Tctl is eighths of a degree from bit 21, so 480 gives 60. Bit 19, or bits 16 and 17
    // together, lower the result by 49, and then the offset is subtracted: 11 − 10 = 1. Bit 16
    // alone changes nothing.
    const uint32_t tctl_60 = (60u * 8) << 21;
    EXPECT_EQ(amd_package_temperature(tctl_60, 0), 60.0f);
    EXPECT_EQ(amd_package_temperature(tctl_60 | (1u << 19), 0), 11.0f);
    EXPECT_EQ(amd_package_temperature(tctl_60 | 0x30000u, 10), 1.0f);
    EXPECT_EQ(amd_package_temperature(tctl_60 | 0x10000u, 0), 60.0f);

    EXPECT_FALSE(plausible_cpu_temperature(0));
    EXPECT_FALSE(plausible_cpu_temperature(130));
    EXPECT_FALSE(plausible_cpu_temperature(NAN));
    EXPECT_EQ(plausible_cpu_temperature(125), 125.0f);

    // The exponent in bits 8 up gives 2 to the −14, or 1/16384. With no reading the unit is 1;
    // when unsupported it is 0.
    EXPECT_EQ(energy_unit_from(false, 0), 0);
    EXPECT_EQ(energy_unit_from(true, std::nullopt), 1);
    EXPECT_EQ(energy_unit_from(true, 14u << 8), 1.0 / 16384);
    // The counter wraps past 2^32 between the two readings.
    EXPECT_FLOAT_EQ(*package_power(1.0 / 16384, 0xFFFFF000u, 0x1'0000'3000u, 1), 1.0f);  // 0x4000 counts
    EXPECT_FALSE(package_power(1, 0, 2000, 1));  // 2,000 W and more is left out
    EXPECT_FALSE(package_power(1, 0, 100, 0));
    EXPECT_FALSE(package_power(0, 0, 100, 1));
}

TEST(CpuIdentity, MakerAndFamily) {
    EXPECT_EQ(cpu_identity_from("GenuineIntel", 0x000906EA).vendor, CpuVendor::Intel);
    EXPECT_EQ(cpu_identity_from("GenuineIntel", 0x000906EA).family, 6u);
    // The AMD family adds the extended family to the base 0xF: 0x0A + 0xF = 0x19 and 0x07 + 0xF =
    // 0x16.
    EXPECT_EQ(cpu_identity_from("AuthenticAMD", 0x00A20F10).family, 0x19u);
    EXPECT_EQ(cpu_identity_from("AuthenticAMD", 0x00730F01).family, 0x16u);
    EXPECT_EQ(cpu_identity_from("HygonGenuine", 0x00900F02).vendor, CpuVendor::Other);
    EXPECT_EQ(superio_chip_kind(0xD42B), 7);
    EXPECT_FALSE(superio_chip_kind(0x1234));
    EXPECT_TRUE(voltage_plausible("VBAT", 3.0));
    EXPECT_FALSE(voltage_plausible("3VSB", 0.896));
    EXPECT_FALSE(voltage_plausible("OTHER", 1.0));
}
