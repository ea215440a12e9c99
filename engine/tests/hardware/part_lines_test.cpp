/*
 * Checks the layer that turns a HardwareInfo inventory into the short texts shown for each
 * PartKind: keys and titles, a name line, a status line, detail sections and sensor sections. The
 * inputs are the inventory plus an optional live HardwareSample, optional WindowsFacts, optional
 * drive measurements and sensor histories. The anonymous-namespace builders fill only the fields a
 * case needs. Across the cases, rows that only live figures can fill are dropped from the static
 * sections. A section left with nothing but its heading is not returned at all.
 */
#include "hardware/part_lines.h"

#include <gtest/gtest.h>

#include "base/unicode.h"

namespace {

// These are binary units, yet the texts print them as GB and MB. 16 * gib reads as "16.0 GB" and
// 300 * mib as "300 MB".
constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;

DriveInfo drive(std::string model, uint64_t size) {
    DriveInfo d;
    d.model = std::move(model);
    d.size_bytes = size;
    return d;
}

// With no description the adapter is named by its alias. A zero bit rate is what the lines treat
// as an unknown link speed.
NetworkAdapter adapter(std::string alias, AdapterKind kind, bool connected, uint64_t bits = 0, std::string description = "") {
    NetworkAdapter a;
    a.alias = std::move(alias);
    a.description = std::move(description);
    a.kind = kind;
    a.connected = connected;
    a.link_bits_per_second = bits;
    return a;
}

GraphicsCard card(std::string name, uint64_t own) {
    GraphicsCard c;
    c.name = std::move(name);
    c.dedicated_bytes = own;
    return c;
}

SensorSection titled(std::string title, std::string subtitle) {
    SensorSection s;
    s.title = std::move(title);
    s.subtitle = std::move(subtitle);
    return s;
}

// Flattens every section's row labels in order, so a case can assert that no section carries a
// given row.
std::vector<std::string> labels_of(const std::vector<PartSection>& sections) {
    std::vector<std::string> out;
    for (const PartSection& s : sections)
        for (const PartRow& r : s.rows) out.push_back(r.label);
    return out;
}

TEST(PartLines, KeysAndTitles) {
    EXPECT_EQ(part_key(PartKind::Graphics), "graphics");
    EXPECT_EQ(part_title(PartKind::Graphics), "Graphics card");
    EXPECT_EQ(part_key(PartKind::Windows), "windows");
    EXPECT_EQ(part_title(PartKind::Summary), "Summary");
    // The system's own part is titled by the system it is.
    EXPECT_EQ(part_title(PartKind::Windows, OwnSystem::Windows), "Windows");
    EXPECT_EQ(part_title(PartKind::Windows, OwnSystem::Linux), "Linux");
    // Only the system part follows OwnSystem; every other kind keeps its usual title.
    EXPECT_EQ(part_title(PartKind::Memory, OwnSystem::Linux), "Memory");
}

TEST(PartLines, NameLines) {
    HardwareInfo info;
    struct Case {
        PartKind kind;
        const char* empty;  // with nothing in the inventory
    };
    // Kinds whose absence matters say nothing was reported, while the rest fall back to a generic
    // name.
    const Case empties[] = {
        {PartKind::Summary, "This PC"},
        {PartKind::Processor, "Processor"},
        {PartKind::Graphics, "No graphics card reported"},
        {PartKind::Memory, "Memory"},
        {PartKind::Drives, "No drives reported"},
        {PartKind::Board, "The board"},
        {PartKind::Network, "No network connected"},
        {PartKind::Battery, "Battery"},
        {PartKind::Windows, "Windows"},
    };
    for (const Case& c : empties) EXPECT_EQ(part_name_text(info, c.kind, nullptr), c.empty) << part_key(c.kind);

    info.graphics = {card("Intel UHD 630", 128 * mib), card("GeForce RTX 3060", 8 * gib)};
    info.board_maker = "ASUSTeK COMPUTER INC.";
    // The spaces around the model are trimmed, and the board maker's long registered name is
    // shortened in the name line.
    info.board_model = " PRIME B450M-A ";
    // The disconnected adapter is left out. A connected one is named by its description when it
    // has one, otherwise by its alias, and the names are joined with "and".
    info.network_adapters = {adapter("Ethernet", AdapterKind::Wired, false),
                             adapter("Wi-Fi", AdapterKind::WiFi, true, 0, "Intel Wi-Fi 6 AX201"),
                             adapter("eth1", AdapterKind::Wired, true)};
    info.batteries = {BatteryInfo{}};
    info.batteries[0].name = "";
    WindowsFacts facts;
    facts.product_name = "Windows 10 Pro";
    facts.build = 22631;
    EXPECT_EQ(part_name_text(info, PartKind::Graphics, nullptr), "Intel UHD 630 and GeForce RTX 3060");
    EXPECT_EQ(part_name_text(info, PartKind::Board, nullptr), "ASUS PRIME B450M-A");
    EXPECT_EQ(part_name_text(info, PartKind::Network, nullptr), "Intel Wi-Fi 6 AX201 and eth1");
    EXPECT_EQ(part_name_text(info, PartKind::Battery, nullptr), "Battery");
    // The product name says 10, but with build 22631 in the facts the name line reads 11.
    EXPECT_EQ(part_name_text(info, PartKind::Windows, &facts), "Windows 11 Pro");
}

TEST(PartLines, StatusLines) {
    HardwareInfo info;
    info.processor = ProcessorInfo{};
    info.processor->base_mhz = 3600;
    info.graphics = {card("Small", 128 * mib), card("Big", 8 * gib)};
    // Two drives of 1,000,204,886,016 bytes add up to about 2.0 TB, printed as "2 TB in all".
    info.drives = {drive("Samsung SSD 980", 1'000'204'886'016), drive("WDC WD10EZEX", 1'000'204'886'016)};
    info.network_adapters = {adapter("Ethernet", AdapterKind::Wired, true, 1'000'000'000)};
    info.firmware_version = "F12";
    BatteryInfo battery;
    battery.design_capacity_mwh = 50'000;
    // 41,230 of 50,000 mWh is 82.46%, shown as 82%.
    battery.full_capacity_mwh = 41'230;
    info.batteries = {battery};
    WindowsFacts facts;
    facts.display_version = "23H2";
    facts.build = 22631;
    // 90,000,000 ms is 25 hours, which reads as 1 day and 1 hour.
    facts.uptime_ms = 90'000'000;

    // Without a sample only the inventory speaks.
    EXPECT_EQ(part_status_line(PartKind::Processor, info, nullptr, &facts), "3.6 GHz average");
    EXPECT_EQ(part_status_line(PartKind::Graphics, info, nullptr, &facts), "8 GB of its own memory");
    // Memory has no inventory-only status line; it needs a sample.
    EXPECT_EQ(part_status_line(PartKind::Memory, info, nullptr, &facts), "");
    EXPECT_EQ(part_status_line(PartKind::Drives, info, nullptr, &facts), "2 drives, 2 TB in all");
    EXPECT_EQ(part_status_line(PartKind::Board, info, nullptr, &facts), "Firmware F12");
    EXPECT_EQ(part_status_line(PartKind::Network, info, nullptr, &facts), "Ethernet at 1 Gbps");
    EXPECT_EQ(part_status_line(PartKind::Battery, info, nullptr, &facts), "Holds 82% of what it was made for");
    EXPECT_EQ(part_status_line(PartKind::Windows, info, nullptr, &facts), "23H2, build 22631, up for 1 day and 1 hour");

    HardwareSample sample;
    sample.cpu_load = 0.254f;
    sample.cpu_clock = 950;
    // A load of 0.254 shows as 25%. The sampled 950 MHz replaces the inventory's 3600 MHz, and
    // 61.4 °C rounds to 61.
    sample.cpu_temp = 61.4f;
    sample.gpus = {GpuFigures{}, GpuFigures{}};
    // The graphics line reports on the card with more memory of its own, the second one. It
    // therefore reads the figures at index 1, and the first GpuFigures stays unused.
    sample.gpus[1].temperature = 55;
    sample.gpus[1].dedicated_used = 2 * gib;
    sample.mem_used = 6 * gib + gib / 2;
    sample.mem_total = 16 * gib;
    // A drive with no temperature is skipped when the warmest is chosen.
    sample.drive_temps = {38.0f, std::nullopt};
    // The board line uses the reading named Board: 33.6 rounds to 34 °C, and the Processor reading
    // is ignored.
    sample.board_temps = {{"CPUTIN", "Processor", 50}, {"SYSTIN", "Board", 33.6}};
    sample.net_rate = 2048;
    EXPECT_EQ(part_status_line(PartKind::Processor, info, &sample, &facts), "25% in use, 950 MHz average, 61 °C");
    EXPECT_EQ(part_status_line(PartKind::Graphics, info, &sample, &facts),
              "55 °C, " + format_sensor_value(SensorUnit::Bytes, 2.0 * gib) + " of video memory in use");
    EXPECT_EQ(part_status_line(PartKind::Memory, info, &sample, &facts), "6.5 of 16.0 GB in use");
    EXPECT_EQ(part_status_line(PartKind::Drives, info, &sample, &facts), "2 drives, 2 TB in all, the warmest at 38 °C");
    EXPECT_EQ(part_status_line(PartKind::Board, info, &sample, &facts), "34 °C on the board");
    EXPECT_EQ(part_status_line(PartKind::Network, info, &sample, &facts), "Ethernet at 1 Gbps, 2 KB/s now");

    sample.mem_used = 300 * mib;
    sample.mem_total = 1023 * mib;
    // With a total under 1 GiB the line switches from one-decimal GB to whole MB.
    EXPECT_EQ(part_status_line(PartKind::Memory, info, &sample, &facts), "300 of 1023 MB in use");
    info.drives.resize(1);
    EXPECT_EQ(part_status_line(PartKind::Drives, info, nullptr, &facts), "1 drive, 1 TB in all");
}

TEST(PartLines, GraphicsOwnMemoryForms) {
    struct Case {
        uint64_t own;
        const char* line;
    };
    // 256 MiB is the least own memory that is mentioned. One byte less gives an empty line.
    const Case cases[] = {
        {256 * mib, "256 MB of its own memory"},
        {8 * gib, "8 GB of its own memory"},
        {256 * mib - 1, ""},
    };
    for (const Case& c : cases) {
        HardwareInfo info;
        info.graphics = {card("Card", c.own)};
        EXPECT_EQ(part_status_line(PartKind::Graphics, info, nullptr, nullptr), c.line) << c.own;
    }
}

TEST(PartLines, SectionsDropLiveRowsAndLoneHeadings) {
    HardwareInfo info;
    info.total_memory = 16 * gib;
    // Known only by its total, the memory has no facts beyond the heading: no empty block.
    EXPECT_TRUE(part_sections_for(info, PartKind::Memory, nullptr).empty());
    MemoryStick stick;
    stick.size_bytes = 8 * gib;
    info.memory_sticks = {stick, stick};
    const std::vector<PartSection> memory = part_sections_for(info, PartKind::Memory, nullptr);
    ASSERT_EQ(memory.size(), 1u);
    // When a part has only one section, its title and subtitle come back cleared.
    EXPECT_TRUE(memory[0].title.empty());
    EXPECT_TRUE(memory[0].subtitle.empty());
    EXPECT_FALSE(memory[0].rows.empty());
    info.memory_sticks.clear();

    DriveInfo warm = drive("Samsung SSD 980", 1'000'204'886'016);
    warm.temperature_c = 40;
    info.drives = {warm, warm};
    // Each of the two drives keeps its own title. No Temperature row appears even though
    // temperature_c is set.
    const std::vector<PartSection> drives = part_sections_for(info, PartKind::Drives, nullptr);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_FALSE(drives[0].title.empty());
    for (const std::string& label : labels_of(drives)) EXPECT_NE(label, "Temperature");

    // A drive's kind is weighed against the latest figures measured on one of its own volumes by
    // a drive of its model.
    DriveInfo spinning = drive("Disk", 2'000'000'000'000);
    spinning.kind = DriveKind::HardDisk;
    spinning.volumes = {VolumeInfo{"C:", 100, 1000}, VolumeInfo{"D:", 100, 1000}};
    info.drives = {spinning};
    const auto kind_of = [&](const std::vector<MeasuredDrive>& measured) {
        return part_sections_for(info, PartKind::Drives, nullptr, measured)[0].rows[0].value;
    };
    const MeasuredDrive fast{"D:", "Disk", 2'000'000'000, 50'000'000}, slow{"D:", "Disk", 150'000'000, 1'000'000};
    // Fast figures on volume D contradict the hard-disk kind, so the value hedges with "Reported
    // as".
    EXPECT_EQ(kind_of({fast}), "Reported as a spinning hard drive, 2 TB");
    // Of two matching measurements the later one in the list counts, so the slow one restores the
    // plain kind.
    EXPECT_EQ(kind_of({fast, slow}), "Spinning hard drive, 2 TB");
    EXPECT_EQ(kind_of({slow, fast}), "Reported as a spinning hard drive, 2 TB");
    // A measurement on a volume the drive does not hold, such as E:, is ignored, and so is one
    // naming another model.
    EXPECT_EQ(kind_of({{"E:", "Disk", 2'000'000'000, 50'000'000}}), "Spinning hard drive, 2 TB");
    EXPECT_EQ(kind_of({{"D:", "Other", 2'000'000'000, 50'000'000}}), "Spinning hard drive, 2 TB");

    ProcessorInfo processor;
    processor.name = "Some Processor";
    processor.current_mhz = 4000;
    processor.base_mhz = 3000;
    info.processor = processor;
    // Running at and Temperature count as live rows and never appear here, though current_mhz is
    // set.
    for (const std::string& label : labels_of(part_sections_for(info, PartKind::Processor, nullptr)))
        EXPECT_TRUE(label != "Running at" && label != "Temperature") << label;

    EXPECT_TRUE(part_sections_for(info, PartKind::Windows, nullptr).empty());
    EXPECT_TRUE(part_sections_for(info, PartKind::Summary, nullptr).empty());
    const PartSection windows{"Windows", "WINDOWS", {{"Fast startup", "On", "", 0}}};
    const std::vector<PartSection> shown = part_sections_for(info, PartKind::Windows, &windows);
    ASSERT_EQ(shown.size(), 1u);
    // Windows and Summary sections come only from the passed-in section. When that section is the
    // only one, its heading is cleared and its rows are kept unchanged.
    EXPECT_EQ(shown[0], (PartSection{"", "", windows.rows}));

    info.batteries = {BatteryInfo{}, BatteryInfo{}};
    info.batteries[0].name = "Battery";
    for (const PartSection& s : part_sections_for(info, PartKind::Battery, nullptr))
        EXPECT_TRUE(s.subtitle.empty() || !ascii_iequals(s.subtitle, s.title));
}

TEST(PartLines, SensorSections) {
    SensorOverview overview;
    overview.sections = {titled("PROCESSOR", "CPU"), titled("DRIVES", "Disks")};
    overview.gpu_sections = {titled("GRAPHICS CARD", "Card A"), titled("GRAPHICS CARD", "Card B")};
    SensorHistory history;
    // The mem.used reading is the only history the Memory part needs; without it that part returns
    // no section.
    record_sensor_readings(history, {{"mem.used", "Memory", "In use", "Windows counters", 0.5, SensorUnit::Percent}});
    const std::vector<NetworkAdapter> none_connected = {adapter("Ethernet", AdapterKind::Wired, false)};

    // Each card keeps its subtitle, and the repeated title is cleared. The lone processor section
    // loses its subtitle.
    const auto graphics = part_sensor_sections(overview, 0, 0, {}, history, PartKind::Graphics);
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[1].subtitle, "Card B");
    EXPECT_TRUE(graphics[0].title.empty());
    const auto processor = part_sensor_sections(overview, 0, 0, {}, history, PartKind::Processor);
    ASSERT_EQ(processor.size(), 1u);
    EXPECT_TRUE(processor[0].subtitle.empty());
    EXPECT_TRUE(part_sensor_sections(overview, 0, 0, {}, history, PartKind::Windows).empty());

    struct MemoryCase {
        uint64_t used, total;
        const char* note;
    };
    const MemoryCase memory_cases[] = {
        {6 * gib, 16 * gib, "6.0 of 16.0 GB in use."},  // as the Memory row and tile round it
        {512 * mib, 2 * gib, "0.5 of 2.0 GB in use."},
        {512 * mib, 900 * mib, "512 of 900 MB in use."},
        {0, 0, ""},
    };
    // The note uses the status line's form: GB with one decimal for totals of 2 GiB, whole MB
    // below 1 GiB, and nothing when the total is zero.
    for (const MemoryCase& c : memory_cases) {
        const auto memory = part_sensor_sections(overview, c.used, c.total, {}, history, PartKind::Memory);
        ASSERT_EQ(memory.size(), 1u);
        EXPECT_EQ(memory[0].note, c.note);
        ASSERT_EQ(memory[0].meters.size(), 1u);
        EXPECT_EQ(memory[0].meters[0].label, "In use");
        // The meter's mark_pos is the same whatever used and total are passed.
        EXPECT_FLOAT_EQ(memory[0].meters[0].stats->mark_pos, 0.85f);
    }

    // Without its sensor in the histories a part has no section: no empty block, no line alone.
    EXPECT_TRUE(part_sensor_sections(overview, 0, 0, none_connected, history, PartKind::Network).empty());
    EXPECT_TRUE(part_sensor_sections(overview, 6 * gib, 16 * gib, {}, SensorHistory{}, PartKind::Memory).empty());
    record_sensor_readings(history, {{"net.rate", "Network", "Traffic", "Windows counters", 2048, SensorUnit::BytesPerSecond}});
    const auto network = part_sensor_sections(overview, 0, 0, none_connected, history, PartKind::Network);
    ASSERT_EQ(network.size(), 1u);
    ASSERT_EQ(network[0].meters.size(), 1u);
    EXPECT_EQ(network[0].meters[0].label, "Traffic");
    // Once traffic has a history the section appears, and its note says when nothing is connected.
    EXPECT_EQ(network[0].note, "No network is connected.");
    const std::vector<NetworkAdapter> wired = {adapter("Ethernet", AdapterKind::Wired, true, 1'000'000'000)};
    // A connected adapter's link speed becomes the note instead.
    EXPECT_EQ(part_sensor_sections(overview, 0, 0, wired, history, PartKind::Network)[0].note, "Ethernet at 1 Gbps.");
}

}  // namespace
