#include "hardware/inventory_collect.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

template <class T>
void put_at(std::vector<std::byte>& bytes, size_t at, T value) {
    if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A STORAGE_DEVICE_DESCRIPTOR with a bus type and a product text.
std::vector<std::byte> descriptor(uint32_t bus, std::string_view product) {
    std::vector<std::byte> d(36);
    put_at<uint32_t>(d, 28, bus);
    put_at<uint32_t>(d, 16, 36);
    for (char c : product) d.push_back(static_cast<std::byte>(c));
    d.push_back(std::byte{0});
    return d;
}

std::vector<std::byte> temperature(int16_t t) {
    std::vector<std::byte> bytes(28);
    put_at<uint16_t>(bytes, 12, 1);
    put_at<int16_t>(bytes, 26, t);
    return bytes;
}

// A protocol-specific answer carrying a health log with a composite temperature.
std::vector<std::byte> health_answer(uint16_t kelvin, size_t log_bytes = 512) {
    std::vector<std::byte> answer(48 + log_bytes);
    put_at<uint32_t>(answer, 24, 40);
    put_at<uint16_t>(answer, 49, kelvin);
    return answer;
}

InterfaceRow row(std::string description, uint32_t type, bool connected, uint64_t speed, bool hardware = true,
                 bool filter = false) {
    InterfaceRow r;
    r.guid = "{" + description + "}";
    r.alias = description;
    r.description = std::move(description);
    r.type = type;
    r.connected = connected;
    r.receive_bits_per_second = speed;
    r.hardware = hardware;
    r.filter = filter;
    return r;
}

}  // namespace

TEST(InventoryAssembly, DrivesWithVolumesHealthAndTemperatures) {
    DiskAnswers nvme;
    nvme.path = "one";
    nvme.device_number = 1;
    nvme.descriptor = descriptor(17, "Samsung SSD 980");
    nvme.temperature = temperature(0);  // does not count: the log decides
    nvme.health_answer = health_answer(318);
    nvme.link = PcieLinkReading{4, 4, 4, 4};
    DiskAnswers usb;
    usb.path = "zero";
    usb.device_number = 0;
    usb.descriptor = descriptor(7, "Portable");
    usb.seek_penalty = true;
    usb.predict_failure = true;
    usb.write_cache = 2;
    const std::vector<VolumeAnswer> volumes = {{0, "D:", 1, 2}, {1, "C:", 3, 4}, {1, "E:", 5, 6}};
    const DriveList list = drives_from({nvme, usb}, volumes);
    ASSERT_EQ(list.drives.size(), 2u);
    EXPECT_EQ(list.paths, (std::vector<std::string>{"zero", "one"}));
    const DriveInfo& first = list.drives[0];
    EXPECT_EQ(first.kind, DriveKind::Usb);
    EXPECT_TRUE(first.health && first.health->warning);
    EXPECT_EQ(first.write_cache, true);
    EXPECT_EQ(first.volumes.size(), 1u);
    const DriveInfo& second = list.drives[1];
    EXPECT_EQ(second.kind, DriveKind::Nvme);
    EXPECT_EQ(second.temperature_c, 45.0f);
    EXPECT_TRUE(second.health && second.health->nvme);
    EXPECT_EQ(second.link, (PcieLink{4, 4, 4, 4}));
    EXPECT_EQ(second.volumes.size(), 2u);
    EXPECT_EQ(second.volumes[1].name, "E:");
}

TEST(InventoryAssembly, GraphicsCardsKeptOnce) {
    GraphicsAdapterAnswers real{1, 0, 0, "Card", 8ull << 30, 16ull << 30, 0x001F'0000'000F'1466ull};
    GraphicsAdapterAnswers same_luid = real;
    GraphicsAdapterAnswers twin = real;
    twin.luid_low = 2;
    GraphicsAdapterAnswers software{3, 0, 4, "Microsoft Basic Render Driver", 0, 1 << 30, std::nullopt};
    GraphicsAdapterAnswers unnamed{4, 0, std::nullopt, "", 0, 0, std::nullopt};
    GraphicsAdapterAnswers other{5, 0, std::nullopt, "Integrated", 0, 1 << 30, std::nullopt};
    DisplayDeviceAnswers device{"INTEGRATED", "31.0.101.4502", 148'094 * 864'000'000'000ULL, PcieLinkReading{3, 16, 4, 16}};
    const GraphicsList list = graphics_from({real, same_luid, twin, software, unnamed, other}, {device});
    ASSERT_EQ(list.cards.size(), 2u);
    EXPECT_EQ(list.luids, (std::vector<AdapterLuid>{{0, 1}, {0, 5}}));
    EXPECT_EQ(list.cards[0].driver_version, "31.0.15.5222");
    EXPECT_FALSE(list.cards[0].driver_date);
    EXPECT_EQ(list.cards[1].driver_version, "31.0.101.4502");
    EXPECT_EQ(list.cards[1].driver_date, "21 June 2006");
    EXPECT_EQ(list.cards[1].link, (PcieLink{3, 16, 4, 16}));
}

TEST(InventoryAssembly, NetworkAdaptersFilteredAndSorted) {
    const std::vector<InterfaceRow> rows = {
        row("ifb0", 6, false, 0),
        row("Wi-Fi card", 71, true, 0),
        row("Wi-Fi card", 71, true, 0),  // a second row of the same adapter
        row("eth0", 6, true, 1'000'000'000),
        row("Loopback", 24, true, 0),
        row("VPN", 6, true, 0, false),
        row("Filter", 6, true, 0, true, true),
    };
    const auto wifi = [](const std::string&) {
        return std::optional<WifiConnection>(WifiConnection{130, 10, 866'700, 5'180'000});
    };
    const auto adapters = network_from(rows, {{"{eth0}", 148'094 * 864'000'000'000ULL}}, {"{Wi-Fi card}"}, wifi);
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].alias, "eth0");
    EXPECT_EQ(adapters[0].driver_date, "21 June 2006");
    EXPECT_EQ(adapters[1].alias, "Wi-Fi card");
    EXPECT_EQ(adapters[1].signal_percent, 100u);
    EXPECT_EQ(adapters[1].wifi_standard, "Wi-Fi 6");
    EXPECT_EQ(adapters[1].band, "5 GHz");
    EXPECT_EQ(adapters[1].link_bits_per_second, 866'700'000u);
    EXPECT_EQ(adapters[2].alias, "ifb0");
    EXPECT_FALSE(adapters[2].connected);
}

TEST(InventoryAssembly, ASpeedWindowsDoesNotKnowIsNoSpeed) {
    const std::vector<InterfaceRow> rows = {row("eth0", 6, true, UINT64_MAX), row("Wi-Fi card", 71, true, UINT64_MAX)};
    const auto wifi = [](const std::string&) {
        return std::optional<WifiConnection>(WifiConnection{130, 10, 866'700, 5'180'000});
    };
    const auto adapters = network_from(rows, {}, {"{Wi-Fi card}"}, wifi);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].alias, "eth0");
    EXPECT_EQ(adapters[0].link_bits_per_second, 0u);
    EXPECT_EQ(adapters[1].link_bits_per_second, 866'700'000u);  // the Wi-Fi connection's own figure
}

// Linux's "speed" file reads -1 (or nothing) when the speed is not known: the rows carry Windows'
// "not known", which the inventory reads as no speed.
TEST(InventoryAssembly, ALinuxSpeedNotKnownIsWindowsNotKnown) {
    const struct {
        std::optional<int64_t> mbps;
        uint64_t row_speed;
        uint64_t link;
    } cases[] = {
        {1000, 1'000'000'000, 1'000'000'000},
        {10, 10'000'000, 10'000'000},
        {-1, UINT64_MAX, 0},
        {0, UINT64_MAX, 0},
        {std::nullopt, UINT64_MAX, 0},
    };
    for (const auto& c : cases) {
        const uint64_t speed = link_speed_from_mbps(c.mbps);
        EXPECT_EQ(speed, c.row_speed) << c.mbps.value_or(999);
        const auto adapters = network_from({row("eth0", 6, true, speed)}, {}, {}, {});
        ASSERT_EQ(adapters.size(), 1u);
        EXPECT_EQ(adapters[0].link_bits_per_second, c.link) << c.mbps.value_or(999);
    }
}

// Windows 11 24H2 and later withhold the access point's details from apps that may not use the
// location: what is withheld is not known, with a sentence, and the rest still shows.
TEST(InventoryAssembly, WifiDetailsWithheld) {
    struct Case {
        WifiWithheld withheld;
        std::optional<std::string> standard;
        std::optional<std::string> band;
        std::optional<uint32_t> signal;
        uint64_t link;
    };
    const Case cases[] = {
        {WifiWithheld::Nothing, "Wi-Fi 6", "5 GHz", 80, 866'700'000},
        {WifiWithheld::Band, "Wi-Fi 6", std::nullopt, 80, 866'700'000},
        {WifiWithheld::All, std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        WifiConnection connection{80, 10, 866'700, std::nullopt, c.withheld};
        if (c.withheld == WifiWithheld::Nothing) connection.centre_khz = 5'180'000;
        const auto wifi = [&](const std::string&) { return std::optional<WifiConnection>(connection); };
        const auto adapters = network_from({row("Wi-Fi card", 71, true, 0)}, {}, {"{Wi-Fi card}"}, wifi);
        ASSERT_EQ(adapters.size(), 1u);
        const NetworkAdapter& a = adapters[0];
        EXPECT_EQ(a.wifi_standard, c.standard);
        EXPECT_EQ(a.band, c.band);
        EXPECT_EQ(a.signal_percent, c.signal);
        EXPECT_EQ(a.link_bits_per_second, c.link);
        EXPECT_EQ(a.wifi_note, wifi_withheld_text(c.withheld));
        EXPECT_EQ(a.wifi_note.has_value(), c.withheld != WifiWithheld::Nothing);
    }
}

TEST(InventoryAssembly, ProcessorFromAnswers) {
    ProcessorAnswers answers;
    EXPECT_FALSE(processor_from(answers, {}));
    answers.identity = {"  Wine   Processor ", 100};
    answers.hypervisor = true;
    FirmwareFacts firmware;
    firmware.rated_mhz = 3000;
    firmware.max_mhz = 4000;
    const auto processor = processor_from(answers, firmware);
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->name, "Wine Processor");
    EXPECT_EQ(processor->threads, 1u);
    EXPECT_EQ(processor->base_mhz, 3000u);
    EXPECT_EQ(processor->max_mhz, 4000u);
    EXPECT_EQ(processor->virtualization, true);
}

TEST(LiveRefresh, ProcessorGraphicsAndDrives) {
    ProcessorInfo processor;
    processor.base_mhz = 3000;
    const std::pair<std::optional<double>, std::optional<uint32_t>> counters[] = {
        {112.5, 3375}, {0.0, std::nullopt}, {-3.0, std::nullopt}, {std::nan(""), std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [counter, mhz] : counters) {
        processor.current_mhz = 1;
        apply_processor_counter(processor, counter);
        EXPECT_EQ(processor.current_mhz, mhz);
    }

    std::vector<GraphicsCard> cards(2);
    cards[0].temperature_c = 50.0f;
    cards[0].clock_mhz = 500;
    const std::vector<AdapterLuid> luids = {{0, 1}, {0, 9}};
    apply_graphics_live(cards, luids, {{1, 0, 2000, 0, 0}, {7, 0, 655, 1'350'000'000, 0}});
    EXPECT_EQ(cards[0].temperature_c, 50.0f);  // 2,000 tenths is no reading; frequency 0 keeps the clocks
    EXPECT_EQ(cards[0].clock_mhz, 500u);
    EXPECT_FALSE(cards[1].temperature_c);  // its LUID is gone
    apply_graphics_live(cards, luids, {{1, 0, 655, 1'350'000'000, 0}});
    EXPECT_EQ(cards[0].temperature_c, 65.5f);
    EXPECT_EQ(cards[0].clock_mhz, 1350u);
    EXPECT_FALSE(cards[0].max_clock_mhz);

    DriveInfo sata;
    sata.kind = DriveKind::Ssd;
    sata.temperature_c = 38.0f;
    apply_drive_live(sata, {{}, health_answer(318)});
    EXPECT_EQ(sata.temperature_c, 38.0f);
    DriveInfo nvme;
    nvme.kind = DriveKind::Nvme;
    apply_drive_live(nvme, {temperature(150), health_answer(318)});
    EXPECT_EQ(nvme.temperature_c, 45.0f);
    apply_drive_live(nvme, {temperature(41), {}});
    EXPECT_EQ(nvme.temperature_c, 41.0f);
}

TEST(InventoryAssembly, DisplaysAndBatteries) {
    DisplayAnswers screen;
    screen.width = 1920;
    screen.height = 1080;
    screen.refresh_numerator = 60'000;
    screen.refresh_denominator = 1'001;
    screen.best_mode_hz = 165;
    DisplayAnswers no_source = screen;
    no_source.best_mode_hz.reset();
    const auto displays = displays_from({screen, no_source});
    EXPECT_EQ(displays[0].refresh_hz, 60u);
    EXPECT_EQ(displays[0].max_refresh_hz, 165u);
    EXPECT_EQ(displays[1].max_refresh_hz, 60u);

    std::vector<std::byte> info(36);
    put_at<uint32_t>(info, 12, 50'000);
    std::vector<std::byte> relative = info;
    put_at<uint32_t>(relative, 0, 0x4000'0000);
    const auto batteries = batteries_from({{info, "Primary"}, {relative, "UPS"}});
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(batteries[0].name, "Primary");
}
