#include "hardware/inventory_parsers.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

template <class T>
void put(std::vector<std::byte>& bytes, size_t at, T value) {
    if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A RelationProcessorCore record of one efficiency class, or a RelationCache record.
void add_core(std::vector<std::byte>& out, uint8_t efficiency_class) {
    std::vector<std::byte> record(48);
    put<uint32_t>(record, 0, 0);
    put<uint32_t>(record, 4, 48);
    record[9] = std::byte{efficiency_class};
    out.insert(out.end(), record.begin(), record.end());
}
void add_cache(std::vector<std::byte>& out, uint8_t level, uint32_t bytes) {
    std::vector<std::byte> record(56);
    put<uint32_t>(record, 0, 2);
    put<uint32_t>(record, 4, 56);
    record[8] = std::byte{level};
    put<uint32_t>(record, 12, bytes);
    out.insert(out.end(), record.begin(), record.end());
}

std::vector<std::byte> cores(std::vector<std::pair<uint8_t, int>> classes) {
    std::vector<std::byte> out;
    for (const auto& [c, n] : classes)
        for (int i = 0; i < n; ++i) add_core(out, c);
    return out;
}

}  // namespace

TEST(ProcessorCounts, EfficiencyClassesAndCaches) {
    struct Case {
        std::vector<std::pair<uint8_t, int>> classes;
        uint32_t performance;
        uint32_t efficient;
    };
    const Case cases[] = {
        {{{0, 8}, {1, 6}}, 6, 8},
        {{{0, 4}, {1, 4}, {2, 2}}, 2, 8},
        {{{0, 8}}, 8, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        const ProcessorCounts counts = processor_counts(cores(c.classes));
        EXPECT_EQ(counts.performance_cores, c.performance);
        EXPECT_EQ(counts.efficient_cores, c.efficient);
    }
    auto records = cores({{0, 2}});
    add_cache(records, 2, 1 << 20);
    add_cache(records, 2, 1 << 20);
    add_cache(records, 3, 32 << 20);
    add_cache(records, 1, 48 << 10);
    const size_t whole = records.size();
    records.resize(whole + 12);  // a record that runs past the end stops the walk
    put<uint32_t>(records, whole + 4, 64);
    const ProcessorCounts counts = processor_counts(records);
    EXPECT_EQ(counts.l2_bytes, 2u << 20);
    EXPECT_EQ(counts.l3_bytes, 32u << 20);
    EXPECT_EQ(counts.performance_cores, 2u);
}

TEST(ProcessorReader, NameClockAndFeatures) {
    EXPECT_EQ(fold_white_space("  Intel(R)  Core(TM)   i7 \t CPU  "), "Intel(R) Core(TM) i7 CPU");
    EXPECT_EQ(base_clock(100, 3000), 3000u);
    EXPECT_EQ(base_clock(101, 3000), 101u);
    EXPECT_EQ(base_clock(std::nullopt, std::nullopt), std::nullopt);

    constexpr uint32_t xsave = (1u << 26) | (1u << 27);
    const uint32_t ecx = (1u << 20) | (1u << 28) | (1u << 12) | (1u << 25) | (1u << 29) | xsave;
    const uint32_t ebx = (1u << 5) | (1u << 16) | (1u << 29);
    EXPECT_EQ(processor_features({ecx, ebx, 0xE6}),
              (std::vector<std::string>{"SSE4.2", "AVX", "AVX2", "FMA3", "AVX-512", "AES", "SHA"}));
    // The system has not turned the AVX state on: none of the AVX family is usable.
    EXPECT_EQ(processor_features({ecx, ebx, 0x3}), (std::vector<std::string>{"SSE4.2", "AES", "SHA"}));
    // AVX-512 also needs its own state bits.
    EXPECT_EQ(processor_features({ecx, ebx, 0x6}),
              (std::vector<std::string>{"SSE4.2", "AVX", "AVX2", "FMA3", "AES", "SHA"}));
}

TEST(DeviceProperties, DriverDates) {
    constexpr uint64_t day = 864'000'000'000ULL;
    // 21 June 2006 is day 148,094 since 1 January 1601.
    EXPECT_EQ(driver_date_text(148'094 * day), "21 June 2006");
    EXPECT_EQ(driver_date_text(148'094 * day + day - 1), "21 June 2006");
    EXPECT_EQ(driver_date_text(0), std::nullopt);
    // 1 January 1985 and 1 January 2200.
    EXPECT_EQ(driver_date_text(140'253 * day), std::nullopt);
    EXPECT_EQ(driver_date_text(218'780 * day), std::nullopt);
    EXPECT_EQ(driver_date_text(218'779 * day), "31 December 2199");
}

TEST(Drives, DescriptorModelAndKind) {
    std::vector<std::byte> d(64);
    put<uint32_t>(d, 12, 40);
    put<uint32_t>(d, 16, 44);
    put<uint32_t>(d, 20, 0);
    put<uint32_t>(d, 28, 17);
    std::memcpy(d.data() + 40, "abc", 4);
    std::memcpy(d.data() + 44, " ABC Drive 1 ", 14);
    StorageDescriptor s = parse_storage_descriptor(d);
    EXPECT_EQ(s.bus_type, 17u);
    EXPECT_EQ(s.vendor, "abc");
    EXPECT_EQ(s.product, "ABC Drive 1");
    EXPECT_EQ(s.revision, "");
    // Between 16 and 31 bytes: no bus type; the product needs 20.
    s = parse_storage_descriptor(std::span(d).first(18));
    EXPECT_EQ(s.bus_type, 0u);
    EXPECT_EQ(s.product, "");
    EXPECT_EQ(parse_storage_descriptor(std::span(d).first(15)).vendor, "");

    EXPECT_EQ(drive_model_text("abc", "ABC Drive 1"), "ABC Drive 1");
    EXPECT_EQ(drive_model_text("xy", "Z1"), "xy Z1");
    EXPECT_EQ(drive_model_text("", "Z1"), "Z1");

    EXPECT_EQ(drive_kind_of(7, false), DriveKind::Usb);
    EXPECT_EQ(drive_kind_of(17, std::nullopt), DriveKind::Nvme);
    EXPECT_EQ(drive_kind_of(11, std::nullopt), DriveKind::Unknown);
    EXPECT_EQ(drive_kind_of(11, true), DriveKind::HardDisk);
    EXPECT_EQ(drive_kind_of(11, false), DriveKind::Ssd);
}

TEST(Drives, TemperatureProperty) {
    const std::pair<int16_t, std::optional<float>> cases[] = {{45, 45.0f}, {0, std::nullopt}, {150, std::nullopt},
                                                               {149, 149.0f}, {-5, std::nullopt}};
    for (const auto& [t, expected] : cases) {
        std::vector<std::byte> bytes(28);
        put<uint16_t>(bytes, 12, 1);
        put<int16_t>(bytes, 26, t);
        EXPECT_EQ(storage_temperature(bytes), expected) << t;
    }
    std::vector<std::byte> no_entries(28);
    put<int16_t>(no_entries, 26, 40);
    EXPECT_EQ(storage_temperature(no_entries), std::nullopt);
    EXPECT_EQ(storage_temperature(std::span(no_entries).first(27)), std::nullopt);
}

TEST(Drives, NvmeHealthLog) {
    std::vector<std::byte> answer(8 + 40 + 512);
    put<uint32_t>(answer, 24, 40);
    std::byte* log = answer.data() + 48;
    log[0] = std::byte{0x05};
    put<uint16_t>(answer, 48 + 1, 318);
    log[3] = std::byte{100};
    log[4] = std::byte{10};
    log[5] = std::byte{7};
    put<uint64_t>(answer, 48 + 32, 2'000'000);
    put<uint64_t>(answer, 48 + 48, UINT64_MAX / 1000);
    put<uint64_t>(answer, 48 + 128, 1440);
    put<uint32_t>(answer, 48 + 196, 5);

    const auto found = nvme_log_in_answer(answer);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 512u);
    const auto health = drive_health_from_log(*found);
    ASSERT_TRUE(health && health->nvme);
    EXPECT_TRUE(health->warning);
    EXPECT_EQ(health->percentage_used, 7u);
    EXPECT_EQ(health->nvme->bytes_read, 1'024'000'000'000u);
    EXPECT_EQ(health->nvme->bytes_written, UINT64_MAX);
    EXPECT_EQ(health->nvme->power_on_hours, 1440u);
    EXPECT_EQ(health->nvme->critical_temp_minutes, 5u);
    EXPECT_EQ(nvme_log_temperature(*found), 45.0f);

    // A 150-byte log: warning and life used, no detail.
    const auto short_health = drive_health_from_log(found->first(150));
    ASSERT_TRUE(short_health);
    EXPECT_EQ(short_health->percentage_used, 7u);
    EXPECT_FALSE(short_health->nvme);
    EXPECT_FALSE(drive_health_from_log(found->first(5)));

    std::vector<std::byte> cold(3);
    put<uint16_t>(cold, 1, 273);
    EXPECT_EQ(nvme_log_temperature(cold), std::nullopt);

    // An offset that points past the answer, or leaves fewer than 6 bytes.
    put<uint32_t>(answer, 24, static_cast<uint32_t>(answer.size()));
    EXPECT_FALSE(nvme_log_in_answer(answer));
    put<uint32_t>(answer, 24, static_cast<uint32_t>(answer.size() - 8 - 5));
    EXPECT_FALSE(nvme_log_in_answer(answer));
    EXPECT_FALSE(nvme_log_in_answer(std::span(answer).first(27)));
}

TEST(Drives, SortedByNumberWithTheirPaths) {
    std::vector<DriveInfo> drives(2);
    drives[0].device_number = 1;
    drives[1].device_number = 0;
    std::vector<std::string> paths = {"one", "zero"};
    sort_drives_by_number(drives, paths);
    EXPECT_EQ(drives[0].device_number, 0u);
    EXPECT_EQ(paths, (std::vector<std::string>{"zero", "one"}));
}

TEST(WiFi, StandardsAndBands) {
    EXPECT_EQ(wifi_standard_text(8), "Wi-Fi 5");
    EXPECT_EQ(wifi_standard_text(10), "Wi-Fi 6");
    EXPECT_EQ(wifi_standard_text(11), "Wi-Fi 7");
    EXPECT_EQ(wifi_standard_text(9), std::nullopt);
    const std::pair<uint32_t, std::optional<std::string>> bands[] = {
        {2'437'000, "2.4 GHz"}, {5'180'000, "5 GHz"}, {5'955'000, "6 GHz"}, {2'501'000, std::nullopt},
        {5'925'000, "6 GHz"},   {7'126'000, std::nullopt}};
    for (const auto& [khz, band] : bands) EXPECT_EQ(wifi_band_text(khz), band) << khz;
}

TEST(Displays, RefreshRateAndEdidName) {
    EXPECT_EQ(refresh_rate_hz(60'000, 1'001), 60u);
    EXPECT_EQ(refresh_rate_hz(143'981, 1'000), 144u);
    EXPECT_EQ(refresh_rate_hz(60, 0), 0u);

    std::vector<std::byte> edid(128);
    const auto descriptor = [&](size_t at, uint8_t tag, std::string_view text) {
        edid[at + 3] = std::byte{tag};
        for (size_t i = 0; i < text.size(); ++i) edid[at + 5 + i] = static_cast<std::byte>(text[i]);
    };
    edid[54] = std::byte{1};  // a timing, not a text descriptor
    descriptor(72, 0xFF, "SERIAL\n");
    descriptor(90, 0xFC, "DELL U2720Q\n ");
    EXPECT_EQ(edid_monitor_name(edid), "DELL U2720Q");
    descriptor(90, 0xFC, "ABCDEFGHIJKLM");  // thirteen characters, no line end
    EXPECT_EQ(edid_monitor_name(edid), "ABCDEFGHIJKLM");
    EXPECT_EQ(edid_monitor_name(std::span(edid).first(127)), "");
}

TEST(Batteries, InformationAnswers) {
    std::vector<std::byte> info(36);
    put<uint32_t>(info, 12, 50'000);
    put<uint32_t>(info, 16, 40'000);
    put<uint32_t>(info, 32, 0);
    auto battery = battery_from_information(info, "  ");
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->name, "Battery");
    EXPECT_EQ(battery->cycles, 0u);
    EXPECT_EQ(battery->full_capacity_mwh, 40'000u);
    put<uint32_t>(info, 0, 0x4000'0000);  // relative capacities
    EXPECT_FALSE(battery_from_information(info, "UPS"));
    put<uint32_t>(info, 0, 0);
    put<uint32_t>(info, 12, 0);
    EXPECT_FALSE(battery_from_information(info, "Empty"));
}
