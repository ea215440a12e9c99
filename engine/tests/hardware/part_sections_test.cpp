/*
 * Checks the builders that each turn one inventory record into a PartSection of labelled rows. The
 * records are a processor, card, drive, network adapter, screen, battery, board or set of memory
 * sticks. Each row has a value, an optional note and a tone, and in these cases tone 2 marks the
 * worse side of a threshold while 0 marks the other. The anonymous-namespace helpers look up a row
 * by label and list labels in order, so a case can check both the wording and the order of rows.
 * The final case runs whole inventories through hardware_part_sections and hardware_summary_line
 * to check section order, which adapters are kept, and the one-sentence summary.
 */
#include "hardware/part_sections.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t one_gib = uint64_t{1} << 30;

// Returns a pointer into section.rows, valid only while that section lives. nullptr means the row
// is absent, which several cases expect.
const PartRow* find_row(const PartSection& section, std::string_view label) {
    for (const PartRow& row : section.rows)
        if (row.label == label) return &row;
    return nullptr;
}

std::vector<std::string> labels(const PartSection& section) {
    std::vector<std::string> out;
    for (const PartRow& row : section.rows) out.push_back(row.label);
    return out;
}

MemoryStick stick(uint64_t size, std::string slot = "", std::string bank = "") {
    MemoryStick s;
    s.size_bytes = size;
    s.slot = std::move(slot);
    s.bank = std::move(bank);
    return s;
}

}  // namespace

TEST(ProcessorSection, Rows) {
    ProcessorInfo p;
    p.name = "Intel(R) Core(TM) i7-13700K";
    p.performance_cores = 6;
    p.efficient_cores = 8;
    p.threads = 20;
    p.base_mhz = 3600;
    // 3651 MHz prints as about 3.7 GHz and is added to the Clock row. With 3650 the row shows the
    // base alone.
    p.max_mhz = 3651;
    p.features = {"SSE4.2", "AVX", "AVX2"};
    // The true argument means sensors can be read; the false case below shows what changes.
    PartSection s = processor_section(p, true);
    EXPECT_EQ(s.title, "Processor");
    EXPECT_EQ(s.subtitle, p.name);
    EXPECT_EQ(find_row(s, "Cores")->value, "6 performance and 8 efficient, 20 threads");
    EXPECT_EQ(find_row(s, "Clock")->value, "3.6 GHz base, up to about 3.7 GHz");
    // With no AVX-512 among the features, the row ends by saying so.
    EXPECT_EQ(find_row(s, "Instructions")->value, "SSE4.2, AVX, AVX2; no AVX-512");
    EXPECT_EQ(labels(s), (std::vector<std::string>{"Cores", "Clock", "Instructions", "Temperature"}));

    p.max_mhz = 3650;
    p.efficient_cores = 0;
    p.performance_cores = 8;
    p.threads = 16;
    p.features.push_back("AVX-512");
    // Setting this adds a Virtualisation row reading Off. With the field at its default, as above,
    // there is no such row.
    p.virtualization = false;
    s = processor_section(p, true);
    EXPECT_EQ(find_row(s, "Clock")->value, "3.6 GHz base");
    EXPECT_EQ(find_row(s, "Cores")->value, "8 cores, 16 threads");
    // With no efficient cores the row counts plain cores. Only the ending of the note is checked.
    EXPECT_TRUE(find_row(s, "Cores")->note.ends_with("which helps a little more."));
    EXPECT_EQ(find_row(s, "Instructions")->value, "SSE4.2, AVX, AVX2, AVX-512");
    EXPECT_EQ(find_row(s, "Virtualisation")->value, "Off");

    // Nothing known still ends with the Temperature row.
    EXPECT_EQ(labels(processor_section(ProcessorInfo{}, true)), (std::vector<std::string>{"Temperature"}));

    // A build without the sensor driver's modules promises no driver: the row says what the
    // window's sensor sections say.
    const PartSection without = processor_section(p, false);
    const PartRow* temperature = find_row(without, "Temperature");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->value, "This copy of Varnoke cannot read processor or board sensors.");
    // That value comes with no note.
    EXPECT_EQ(temperature->note, "");
}

TEST(GraphicsSection, MemoryAndTemperature) {
    GraphicsCard card;
    card.name = "Card";
    // 8,589,934,592 bytes is 8 GiB, and 17,112,760,320 is about 15.94 GiB, shown as 16 GB.
    card.dedicated_bytes = 8'589'934'592;
    card.shared_bytes = 17'112'760'320;
    card.temperature_c = 84.9f;
    PartSection s = graphics_section(card);
    EXPECT_EQ(find_row(s, "Memory")->value, "8 GB of its own, can borrow up to 16 GB");
    EXPECT_EQ(find_row(s, "Temperature")->tone, 0);
    card.shared_bytes = 0;
    // The temperature tone turns to 2 at 85 °C; 84.9 still has tone 0.
    card.temperature_c = 85.0f;
    s = graphics_section(card);
    // Zero shared memory is still printed, in MB.
    EXPECT_EQ(find_row(s, "Memory")->value, "8 GB of its own, can borrow up to 0 MB");
    EXPECT_EQ(find_row(s, "Temperature")->value, "85 °C");
    EXPECT_EQ(find_row(s, "Temperature")->tone, 2);
    card.dedicated_bytes = 268'435'456;
    EXPECT_TRUE(find_row(graphics_section(card), "Memory")->value.ends_with("of its own, can borrow up to 0 MB"));
    // 268,435,456 bytes is 256 MiB, the least own memory that is shown. One byte less and the row
    // speaks only of what the card borrows.
    card.dedicated_bytes = 268'435'455;
    card.shared_bytes = 2 * one_gib;
    EXPECT_EQ(find_row(graphics_section(card), "Memory")->value, "Borrows up to 2 GB of the PC's memory");
}

TEST(DriveSection, HealthRows) {
    DriveInfo d;
    d.kind = DriveKind::Nvme;
    d.size_bytes = 1'000'204'886'016;
    d.device_number = 2;
    d.health = DriveHealth{true, 95, NvmeHealth{}};
    d.health->nvme->critical_warning = 0x05;
    PartSection s = drive_section(d);
    // A drive with no model is named by its device number.
    EXPECT_EQ(s.subtitle, "Drive 2");
    EXPECT_EQ(find_row(s, "Kind")->value, "NVMe solid-state drive, 1 TB");
    // critical_warning 0x05 yields two named warnings joined by a comma, while 0x20 yields only
    // the general sentence.
    EXPECT_EQ(find_row(s, "Health")->value,
              "It warns: its spare blocks are running out, it is less reliable than it should be");
    d.health->nvme->critical_warning = 0x20;
    EXPECT_EQ(find_row(drive_section(d), "Health")->value, "It warns of a problem");

    struct Wear {
        uint32_t used;
        const char* value;
        int32_t tone;
    };
    // At 90% of rated life used the tone turns to 2 and "Good" is dropped; at 89% the drive is
    // still good.
    for (const Wear& w : {Wear{89, "Good, 89% of its rated life used", 0}, Wear{90, "90% of its rated life used", 2}}) {
        d.health = DriveHealth{false, w.used, std::nullopt};
        // The section is kept in a named variable because find_row points into it.
        const PartSection section = drive_section(d);
        const PartRow* row = find_row(section, "Health");
        EXPECT_EQ(row->value, w.value);
        EXPECT_EQ(row->tone, w.tone);
    }
}

TEST(DriveSection, ASpinningDriveNamesTheSystemItHolds) {
    DriveInfo d;
    d.kind = DriveKind::HardDisk;
    d.size_bytes = 2'000'000'000'000;
    const struct {
        OwnSystem system;
        const char* note;
    } cases[] = {
        {OwnSystem::Windows, "The slowest kind of drive. If Windows is on it, moving to a solid-state drive is the "
                             "biggest speed-up a PC can get."},
        {OwnSystem::Linux, "The slowest kind of drive. If the system is on it, moving to a solid-state drive is the "
                           "biggest speed-up a PC can get."},
    };
    // The Kind note names Windows only when Windows is the own system, and speaks of "the system"
    // otherwise.
    for (const auto& c : cases) EXPECT_EQ(find_row(drive_section(d, c.system), "Kind")->note, c.note);
}

// Measured figures that no drive of the reported kind reaches rule the kind out; slow ones never do.
TEST(DriveSection, MeasuredSpeedsAgainstTheReportedKind) {
    const std::optional<double> none;
    const struct {
        DriveKind kind;
        std::optional<double> large_read, small_read;
        std::optional<std::string> contradiction;
    } cases[] = {
        {DriveKind::HardDisk, 6'279'000'000, 60'000'000, "large pieces at 6,279 MB/s"},
        {DriveKind::HardDisk, 250'000'000, 1'200'000, std::nullopt},
        {DriveKind::HardDisk, 400'000'000, 4'999'999, std::nullopt},
        {DriveKind::HardDisk, 300'000'000, 5'000'000, "small pieces at 5.00 MB/s"},
        {DriveKind::HardDisk, none, 30'000'000, "small pieces at 30.0 MB/s"},
        {DriveKind::HardDisk, none, none, std::nullopt},
        {DriveKind::Ssd, 3'500'000'000, 60'000'000, "large pieces at 3,500 MB/s"},
        {DriveKind::Ssd, 550'000'000, 40'000'000, std::nullopt},
        {DriveKind::Nvme, 1'000'000, 10'000, std::nullopt},
        {DriveKind::Usb, 9'000'000'000, 90'000'000, std::nullopt},
        {DriveKind::Unknown, 9'000'000'000, 90'000'000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kind_contradiction(c.kind, {"C:", "Disk", c.large_read, c.small_read}), c.contradiction)
            << static_cast<int>(c.kind) << " " << c.large_read.value_or(-1);

    DriveInfo d;
    d.kind = DriveKind::HardDisk;
    d.size_bytes = 2'000'000'000'000;
    const MeasuredDrive fast{"C:", "Disk", 6'279'000'000, 60'000'000};
    // Passing a contradicting measurement turns the Kind value into "Reported as…" and moves the
    // explanation into the note.
    const PartSection section = drive_section(d, OwnSystem::Windows, &fast);
    const PartRow* kind = find_row(section, "Kind");
    EXPECT_EQ(kind->value, "Reported as a spinning hard drive, 2 TB");
    EXPECT_EQ(kind->note, "The drive test read large pieces at 6,279 MB/s from it, faster than that kind of drive goes, "
                          "so the reported kind may be wrong. Virtual and RAID drives often report one that does not fit.");
    const MeasuredDrive slow{"C:", "Disk", 150'000'000, 1'000'000};
    EXPECT_EQ(find_row(drive_section(d, OwnSystem::Windows, &slow), "Kind")->value, "Spinning hard drive, 2 TB");
}

TEST(DriveSection, DetailedLogRows) {
    struct Case {
        uint64_t hours;
        uint64_t cycles;
        const char* value;
    };
    // Under 48 hours only the hours are shown. From 48 hours an approximate span is added: 48
    // hours is about 2 days, 1,440 about 2 months, and 17,520 about 2.0 years, with one decimal
    // for years.
    const Case hours[] = {
        {1, 1, "1 hour, turned on 1 times"},
        {47, 2, "47 hours, turned on 2 times"},
        {48, 2, "48 hours (about 2 days), turned on 2 times"},
        {1440, 2, "1,440 hours (about 2 months), turned on 2 times"},
        {17'520, 1200, "17,520 hours (about 2.0 years), turned on 1,200 times"},
    };
    DriveInfo d;
    // This health record has no warning flag, 3% of rated life used and an NVMe log whose counts
    // the loop fills in.
    d.health = DriveHealth{false, 3, NvmeHealth{}};
    for (const Case& c : hours) {
        d.health->nvme->power_on_hours = c.hours;
        d.health->nvme->power_cycles = c.cycles;
        EXPECT_EQ(find_row(drive_section(d), "Powered on")->value, c.value);
    }
    NvmeHealth& log = *d.health->nvme;
    log.bytes_read = 1'000'000'000'000;
    // 10^12 bytes read prints as 1.0 TB. 999,999,999 bytes written, just under a decimal GB,
    // prints as 1000 MB.
    log.bytes_written = 999'999'999;
    log.available_spare = 10;
    // Spare blocks at their threshold get tone 2 and one above gets tone 0. With both spare and
    // threshold at zero the row is dropped.
    log.spare_threshold = 10;
    log.warning_temp_minutes = 0;
    // Time hot names both counts, even when the warning one is zero.
    log.critical_temp_minutes = 5;
    PartSection s = drive_section(d);
    EXPECT_EQ(find_row(s, "Read and written")->value, "1.0 TB read, 1000 MB written");
    EXPECT_EQ(find_row(s, "Spare blocks")->tone, 2);
    EXPECT_EQ(find_row(s, "Errors")->value, "No damaged data; none in its log");
    EXPECT_EQ(find_row(s, "Time hot")->value, "0 minutes above its warning temperature, 5 above its critical one");
    // There is no Unsafe shutdowns row while that count is left at its default.
    EXPECT_EQ(find_row(s, "Unsafe shutdowns"), nullptr);
    log.available_spare = 11;
    log.media_errors = 1234;
    s = drive_section(d);
    EXPECT_EQ(find_row(s, "Spare blocks")->tone, 0);
    // The media-error count is printed with thousands separators.
    EXPECT_EQ(find_row(s, "Errors")->value, "1,234 the drive could not read or write correctly");
    log.available_spare = 0;
    log.spare_threshold = 0;
    EXPECT_EQ(find_row(drive_section(d), "Spare blocks"), nullptr);
}

TEST(DriveSection, SpaceFirmwareFeaturesAndTemperature) {
    DriveInfo d;
    d.kind = DriveKind::HardDisk;
    d.model = "ST2000DM008";
    // Firmware made only of spaces gives no Firmware row, as the label list shows.
    d.firmware = "   ";
    // Volume fields are letter, free and total. C: with 49 of 500 GB free has tone 2, and D: with
    // exactly 10% free has tone 0. E:, with a total of zero, gets no Space row, and labels drop
    // the colon.
    d.volumes = {{"C:", 49'000'000'000, 500'000'000'000}, {"D:", 50'000'000'000, 500'000'000'000}, {"E:", 0, 0}};
    d.trim = false;
    d.write_cache = true;
    // 70 °C gives a hard disk's Temperature row tone 2.
    d.temperature_c = 70.0f;
    const PartSection s = drive_section(d);
    EXPECT_EQ(labels(s),
              (std::vector<std::string>{"Kind", "Space on C", "Space on D", "Features", "Temperature"}));
    EXPECT_EQ(find_row(s, "Space on C")->tone, 2);
    EXPECT_EQ(find_row(s, "Space on D")->tone, 0);
    EXPECT_EQ(find_row(s, "Space on D")->note, "");
    EXPECT_EQ(find_row(s, "Features")->value, "TRIM off, write cache on");
    EXPECT_EQ(find_row(s, "Features")->tone, 0);  // a hard disk has no use for TRIM
    EXPECT_EQ(find_row(s, "Temperature")->tone, 2);
    d.trim.reset();
    // With TRIM unknown, the Features row mentions only the write cache, capitalised.
    EXPECT_EQ(find_row(drive_section(d), "Features")->value, "Write cache on");
    d.kind = DriveKind::Ssd;
    d.trim = false;
    // On a solid-state drive, TRIM off gives tone 2.
    EXPECT_EQ(find_row(drive_section(d), "Features")->tone, 2);
}

TEST(NetworkSection, LinkAndSignal) {
    struct Case {
        AdapterKind kind;
        uint64_t bits;
        const char* value;
        int32_t tone;
    };
    const Case cases[] = {
        {AdapterKind::Wired, 100'000'000, "100 Mbps", 2}, {AdapterKind::Wired, 100'000'001, "100 Mbps", 0},
        {AdapterKind::Wired, 1'000'000'000, "1 Gbps", 0}, {AdapterKind::Wired, 2'500'000'000, "2.5 Gbps", 0},
        {AdapterKind::Wired, 0, "Not known", 0},          {AdapterKind::WiFi, 0, "", 0},
        {AdapterKind::Other, 5, "Connected", 0},
    };
    for (const Case& c : cases) {
        NetworkAdapter a;
        a.kind = c.kind;
        a.connected = true;
        a.link_bits_per_second = c.bits;
        // rows.at(0) throws when there are no rows, so the case fails instead of reading past the
        // end.
        const PartRow link = network_section(a).rows.at(0);
        EXPECT_EQ(link.value, c.value) << c.bits;
        EXPECT_EQ(link.tone, c.tone) << c.bits;
    }
    NetworkAdapter wifi;
    wifi.kind = AdapterKind::WiFi;
    wifi.connected = true;
    wifi.alias = "Wi-Fi";
    wifi.wifi_standard = "Wi-Fi 6";
    wifi.band = "5 GHz";
    wifi.link_bits_per_second = 1'200'000'000;
    wifi.signal_percent = 49;
    PartSection s = network_section(wifi);
    // The subtitle is the adapter's alias.
    EXPECT_EQ(s.subtitle, "Wi-Fi");
    EXPECT_EQ(find_row(s, "Link")->value, "Wi-Fi 6, 5 GHz, 1.2 Gbps");
    // A signal below 50% has tone 2, and 50% has tone 0.
    EXPECT_EQ(find_row(s, "Signal")->tone, 2);
    wifi.signal_percent = 50;
    EXPECT_EQ(find_row(network_section(wifi), "Signal")->tone, 0);
    // Details Windows withheld: the sentence says why, and a link with nothing known says so.
    wifi.wifi_note = "Windows shows the Wi-Fi band only to apps allowed to use your location, so it is not known.";
    wifi.band.reset();
    EXPECT_EQ(find_row(network_section(wifi), "Link")->value, "Wi-Fi 6, 1.2 Gbps");
    EXPECT_EQ(find_row(network_section(wifi), "Link")->note, *wifi.wifi_note);
    NetworkAdapter withheld;
    withheld.kind = AdapterKind::WiFi;
    withheld.connected = true;
    withheld.wifi_note = "withheld";
    // A note with no standard, band or speed leaves the Link value at Not known.
    EXPECT_EQ(find_row(network_section(withheld), "Link")->value, "Not known");
    wifi.wifi_note.reset();
    wifi.connected = false;
    s = network_section(wifi);
    // A disconnected adapter keeps only the Link row, which reads Not connected.
    EXPECT_EQ(labels(s), (std::vector<std::string>{"Link"}));
    EXPECT_EQ(s.rows[0].value, "Not connected");
}

TEST(ScreenAndBatterySections, Rows) {
    DisplayInfo screen;
    screen.width = 2560;
    screen.height = 1440;
    screen.refresh_hz = 60;
    // A maximum only 1 Hz above the current rate is not mentioned. A maximum of 144 Hz is
    // mentioned, with tone 2.
    screen.max_refresh_hz = 61;
    PartSection s = display_section(screen);
    EXPECT_EQ(s.subtitle, "Screen");
    EXPECT_EQ(find_row(s, "Resolution")->value, "2560 × 1440");
    EXPECT_EQ(find_row(s, "Refresh rate")->value, "60 Hz");
    screen.max_refresh_hz = 144;
    EXPECT_EQ(find_row(display_section(screen), "Refresh rate")->value, "60 Hz, it can do 144 Hz");
    EXPECT_EQ(find_row(display_section(screen), "Refresh rate")->tone, 2);

    struct Case {
        uint64_t full;
        const char* value;
        int32_t tone;
    };
    // 40,000 of 50,000 mWh is 80%. 39,900 is 79.8%, shown as 80% with tone 0. 39,700 is 79.4%,
    // shown as 79% with tone 2. Watt-hours round, so all three print 40 Wh.
    for (const Case& c : {Case{40'000, "40 Wh of the 50 Wh it was made for (80%)", 0},
                          Case{39'900, "40 Wh of the 50 Wh it was made for (80%)", 0},
                          Case{39'700, "40 Wh of the 50 Wh it was made for (79%)", 2}}) {
        BatteryInfo b;
        b.design_capacity_mwh = 50'000;
        b.full_capacity_mwh = c.full;
        const PartSection section = battery_section(b);
        const PartRow* holds = find_row(section, "Holds");
        EXPECT_EQ(holds->value, c.value);
        EXPECT_EQ(holds->tone, c.tone);
    }
    BatteryInfo worn_out;
    worn_out.design_capacity_mwh = 50'000;
    // With no full capacity, the battery section has no rows at all.
    EXPECT_TRUE(battery_section(worn_out).rows.empty());
}

TEST(BoardSection, NamesFromBoardOrSystem) {
    HardwareInfo info;
    // These system strings go unused, and both the subtitle and the Board row come from the board.
    info.system_maker = info.system_model = "To Be Filled By O.E.M.";
    info.board_maker = "ASRock";
    info.board_model = "B650M";
    info.firmware_version = "1.20";
    info.firmware_date = "15 March 2023";
    auto s = board_section(info);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->subtitle, "ASRock B650M");
    EXPECT_EQ(find_row(*s, "Board")->value, "ASRock B650M");
    EXPECT_EQ(find_row(*s, "Firmware")->value, "1.20, from 15 March 2023");
    // Other system strings take the subtitle ahead of the board's.
    info.system_maker = "Dell Inc.";
    info.system_model = "XPS 15";
    info.firmware_date.clear();
    s = board_section(info);
    EXPECT_EQ(s->subtitle, "Dell Inc. XPS 15");
    EXPECT_EQ(find_row(*s, "Firmware")->value, "1.20");
    info.board_maker = info.board_model = "Default string";
    info.firmware_version.clear();
    info.firmware_date = "15 March 2023";
    // With "Default string" board names and no firmware version, no section is built at all, even
    // though a firmware date is set.
    EXPECT_FALSE(board_section(info));
}

TEST(MemoryChannels, Guesses) {
    using K = ChannelGuess::Kind;
    struct Case {
        std::vector<MemoryStick> sticks;
        ChannelGuess guess;
    };
    // Slots that differ in their channel letter count as separate channels, and the same letter
    // means one channel. Bank names that carry CHANNEL A and B work the same way.
    const Case cases[] = {
        {{}, {K::Unknown, 0}},
        {{stick(8 * one_gib, "DIMM_A1")}, {K::Single, 1}},
        {{stick(8 * one_gib, "DIMM_A1"), stick(8 * one_gib, "DIMM_A2")}, {K::SingleBySlotNames, 1}},
        {{stick(8 * one_gib, "DIMM_A1"), stick(8 * one_gib, "DIMM_B1")}, {K::Channels, 2}},
        {{stick(8 * one_gib, "x", "P0 CHANNEL A"), stick(8 * one_gib, "x", "P0 CHANNEL B")}, {K::Channels, 2}},
        {{stick(8 * one_gib, "ChannelA-DIMM0"), stick(8 * one_gib, "CH B")}, {K::Channels, 2}},
        {{stick(8 * one_gib, "A1"), stick(8 * one_gib, "B2"), stick(8 * one_gib, "C1"), stick(8 * one_gib, "D1")}, {K::Channels, 4}},
        {{stick(8 * one_gib, "DIMM 0", "BANK 0"), stick(8 * one_gib, "DIMM 1", "BANK 1")}, {K::LikelyDual, 2}},
        {{stick(16 * one_gib, "DIMM 0", "BANK 0"), stick(8 * one_gib, "DIMM 1", "BANK 1")}, {K::Unknown, 0}},
        {{stick(8 * one_gib, "Node0"), stick(8 * one_gib, "Node1"), stick(8 * one_gib, "Node2")}, {K::Unknown, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(memory_channel_guess(cases[i].sticks), cases[i].guess) << i;
}

TEST(MemorySection, Rows) {
    HardwareInfo info;
    info.total_memory = 16 * one_gib;
    PartSection s = memory_section(info);
    EXPECT_EQ(s.subtitle, "16 GB");
    // With only the total known, the subtitle comes from it and there are no rows.
    EXPECT_TRUE(s.rows.empty());

    info.memory_sticks = {stick(8 * one_gib, "DIMM_A1"), stick(8 * one_gib, "DIMM_B1")};
    for (auto& m : info.memory_sticks) {
        m.kind = "DDR4";
        m.speed_mts = 3200;
        m.maker = "Kingston";
        m.rank = 2;
    }
    info.memory_sticks[0].configured_mts = 3200;
    info.memory_sticks[1].configured_mts = 2400;
    info.memory_sticks[1].maker = "Samsung";
    info.memory_sticks[1].part_number = " M378A1K43 ";
    info.memory_slots = 4;
    // 15.6 GiB usable gives no Usable row. 15.4 GiB, below, does get one.
    info.total_memory = static_cast<uint64_t>(15.6 * one_gib);
    s = memory_section(info);
    EXPECT_EQ(s.subtitle, "16 GB of DDR4");
    EXPECT_EQ(labels(s),
              (std::vector<std::string>{"Sticks", "Channels", "Speed", "Makers", "DIMM_A1", "DIMM_B1"}));
    EXPECT_EQ(find_row(s, "Sticks")->value, "2 × 8 GB, in 2 of 4 slots");
    EXPECT_EQ(find_row(s, "Channels")->value, "Dual channel");
    // The slowest configured speed is compared with the rated one, and 2400 against 3200 has tone
    // 2.
    EXPECT_EQ(find_row(s, "Speed")->value, "2400 MT/s, rated for 3200 MT/s");
    EXPECT_EQ(find_row(s, "Speed")->tone, 2);
    EXPECT_EQ(find_row(s, "Makers")->value, "Kingston, Samsung");
    EXPECT_EQ(find_row(s, "DIMM_B1")->value, "Samsung M378A1K43, 8 GB, dual rank");

    info.total_memory = static_cast<uint64_t>(15.4 * one_gib);
    info.memory_slots.reset();
    info.memory_sticks[1].configured_mts = 3150;
    // A configured speed of zero is ignored, and 3150 against 3200 has tone 0.
    info.memory_sticks[0].configured_mts = 0;
    // "Unknown" is not counted as a maker. With one maker left, the Makers row disappears.
    info.memory_sticks[1].maker = "Unknown";
    info.memory_sticks[1].part_number = "";
    // A "Not Specified" slot is labelled by the stick's position instead.
    info.memory_sticks[1].slot = "Not Specified";
    s = memory_section(info);
    EXPECT_EQ(find_row(s, "Usable")->value, "15.4 GB");
    EXPECT_EQ(find_row(s, "Sticks")->value, "2 × 8 GB");
    EXPECT_EQ(find_row(s, "Speed")->tone, 0);
    EXPECT_EQ(find_row(s, "Makers"), nullptr);
    EXPECT_EQ(find_row(s, "Stick 2")->value, "8 GB, dual rank");

    info.memory_sticks = {stick(16 * one_gib), stick(8 * one_gib)};
    // Sticks of unequal sizes are listed joined with "+".
    EXPECT_EQ(find_row(memory_section(info), "Sticks")->value, "16 GB + 8 GB");
    info.memory_sticks = {stick(8 * one_gib)};
    // A single stick makes the Channels row tone 2.
    EXPECT_EQ(find_row(memory_section(info), "Channels")->tone, 2);
}

TEST(PartSections, OrderFilterAndSummary) {
    HardwareInfo info;
    EXPECT_TRUE(hardware_part_sections(info, true).empty());
    EXPECT_EQ(hardware_summary_line(info), "");

    info.drives.resize(1);
    // A single drive is spelled out as "one drive".
    EXPECT_EQ(hardware_summary_line(info), "This PC has one drive.");
    info.drives.resize(3);
    EXPECT_EQ(hardware_summary_line(info), "This PC has 3 drives.");

    info.processor = ProcessorInfo{};
    info.processor->performance_cores = 8;
    info.total_memory = 16 * one_gib;
    GraphicsCard integrated, discrete;
    integrated.name = "Integrated";
    integrated.dedicated_bytes = 128 << 20;
    discrete.name = "Discrete";
    discrete.dedicated_bytes = 8 * one_gib;
    info.graphics = {integrated, discrete};
    info.drives.resize(2);
    // The summary names the card with more memory of its own and leaves out the integrated one.
    EXPECT_EQ(hardware_summary_line(info), "This PC has an 8-core processor, 16 GB of memory, Discrete and 2 drives.");
    info.graphics = {integrated, integrated};
    info.graphics[1].name = "Second";
    // With two cards of equal memory, the first card's name is used.
    EXPECT_TRUE(hardware_summary_line(info).find("Integrated") != std::string::npos);

    NetworkAdapter wifi, wired, other;
    wifi.kind = AdapterKind::WiFi;
    wifi.alias = "Wi-Fi";
    wifi.connected = true;
    wired.kind = AdapterKind::Wired;
    wired.alias = "Ethernet";
    other.alias = "Other";
    other.connected = true;
    info.network_adapters = {wired, wifi, other};
    BatteryInfo battery;
    info.batteries = {battery};
    info.board_maker = "ASRock";
    std::vector<std::string> titles;
    for (const PartSection& s : hardware_part_sections(info, true)) titles.push_back(s.title);
    // Sections come in this order: processor, memory, each card, each drive, then network, battery
    // and board. Only the connected Wi-Fi adapter appears. The disconnected wired adapter is left
    // out, and so is the connected one left at its default kind.
    EXPECT_EQ(titles, (std::vector<std::string>{"Processor", "Memory", "Graphics", "Graphics", "Drive", "Drive",
                                                "Wi-Fi", "Battery", "Board and firmware"}));
    info.network_adapters[1].connected = false;
    info.network_adapters[2].connected = false;
    titles.clear();
    for (const PartSection& s : hardware_part_sections(info, true)) titles.push_back(s.title);
    // When nothing is connected, the wired and the Wi-Fi adapter each get a section titled by
    // their kind. The default-kind adapter still gets none.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Wired network"), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Wi-Fi"), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Network"), 0);
}
