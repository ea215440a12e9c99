/*
 * Checks build_system_summary, which turns a SystemInfoInputs record into a SystemInfoPage of
 * optional lists. The inputs hold pointers to inventory, facts, sample, history and clock, plus
 * the picked part and some flags. Which lists are filled depends on whether the inventory has
 * arrived and on which part is picked. The summary fills the part overview and summary rows; a
 * specific part fills its facts and sensors instead. The remaining tests cover the helpers that
 * feed the page: part_attention, find_part_by_key and overview_section_row.
 */
#include "hardware/system_info_page.h"

#include <gtest/gtest.h>

#include <map>

#include "fixed_zone.h"
#include "hardware/sensor_sections.h"

namespace {

constexpr uint64_t gib_bytes = uint64_t{1} << 30;

// A small fixed inventory with one processor, 16 GiB of memory, one drive with one volume and a
// connected wired adapter, and no battery.
HardwareInfo inventory() {
    HardwareInfo info;
    ProcessorInfo processor;
    processor.name = "Test Processor";
    processor.performance_cores = 8;
    processor.base_mhz = 3000;
    info.processor = processor;
    info.total_memory = 16 * gib_bytes;
    DriveInfo drive;
    drive.model = "Samsung SSD 980";
    drive.size_bytes = 1'000'204'886'016;
    drive.volumes = {{"C:", 1 * gib_bytes, 900 * gib_bytes}};
    info.drives = {drive};
    NetworkAdapter wired;
    wired.alias = "eth0";
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    info.network_adapters = {wired};
    return info;
}

std::vector<std::string> keys(const std::vector<SummaryNavRow>& rows) {
    std::vector<std::string> out;
    for (const SummaryNavRow& row : rows) out.push_back(row.key);
    return out;
}

// Builds a section of meters at the given levels, each reading 90 °C, so the attention text can be
// checked for label, reading and level word.
SensorSection meters_section(std::vector<std::pair<int32_t, std::string>> meters) {
    SensorSection section;
    for (auto& [level, label] : meters) {
        SensorMeter meter;
        meter.label = std::move(label);
        meter.now = "90 °C";
        meter.level = level;
        section.meters.push_back(std::move(meter));
    }
    return section;
}

TEST(SystemInfoPage, PartListWithAndWithoutBattery) {
    HardwareInfo info = inventory();
    SystemInfoInputs in;
    in.inventory = &info;
    // Battery is picked, but the inventory has none, so the page falls back to the summary
    // section.
    in.picked = PartKind::Battery;
    SystemInfoPage page = build_system_summary(in);
    ASSERT_TRUE(page.part_list);
    EXPECT_EQ(keys(*page.part_list), (std::vector<std::string>{"summary", "processor", "graphics", "memory", "drives",
                                                               "board", "network", "windows"}));
    EXPECT_EQ(page.section, "summary");
    EXPECT_EQ(page.section_title, "This PC");
    EXPECT_EQ(page.hardware_status, "");
    ASSERT_TRUE(page.part_overview);
    // Seven overview rows: one for each part key except summary.
    EXPECT_EQ(page.part_overview->size(), 7u);
    // On the summary, facts and sensors are present but empty rather than absent.
    ASSERT_TRUE(page.part_facts && page.part_sensors);
    EXPECT_TRUE(page.part_facts->empty());
    EXPECT_TRUE(page.part_sensors->empty());

    // Adding a battery adds its key and lets the pick stand; the summary-only lists then
    // disappear.
    info.batteries = {BatteryInfo{}};
    page = build_system_summary(in);
    EXPECT_EQ(page.part_list->size(), 9u);
    EXPECT_EQ(page.section, "battery");
    EXPECT_EQ(page.section_title, "Battery");
    EXPECT_FALSE(page.part_overview);
    EXPECT_FALSE(page.summary_rows);
}

TEST(SystemInfoPage, BeforeTheInventoryKeepsTheLists) {
    SystemInfoInputs in;
    in.picked = PartKind::Drives;
    in.loading = true;
    // With no inventory and loading set, the picked section and its title still show, but every
    // list is absent.
    const SystemInfoPage page = build_system_summary(in);
    EXPECT_EQ(page.section, "drives");
    EXPECT_TRUE(page.reading_hardware);
    EXPECT_EQ(page.section_title, "Drives");
    EXPECT_EQ(page.hardware_status, "Reading the hardware.");
    EXPECT_FALSE(page.sensors);
    EXPECT_FALSE(page.part_list || page.part_overview || page.summary_rows || page.part_facts || page.part_sensors);
}

TEST(SystemInfoPage, PickedPartShowsItsFacts) {
    const HardwareInfo info = inventory();
    const LocalClock clock = utc_clock({2026, 3, 10});
    WindowsFacts facts;
    facts.product_name = "Windows 10 Pro";
    facts.build = 19045;
    facts.uptime_ms = 3'600'000;
    SystemInfoInputs in;
    in.system = OwnSystem::Windows;
    in.inventory = &info;
    in.facts = &facts;
    in.clock = &clock;
    // The current file time is noon on the clock's day.
    in.now_file_time = unix_seconds_to_file_time(static_cast<int64_t>(utc(2026, 3, 10, 12, 0)));

    in.picked = PartKind::Windows;
    SystemInfoPage page = build_system_summary(in);
    EXPECT_EQ(page.section_title, "Windows 10 Pro");
    EXPECT_EQ(page.hardware_status, "");
    ASSERT_TRUE(page.part_facts);
    ASSERT_EQ(page.part_facts->size(), 1u);
    EXPECT_EQ(page.part_facts->front().rows.front().label, "Version");
    EXPECT_FALSE(page.part_overview);
    in.picked = PartKind::Summary;
    const SystemInfoPage summary = build_system_summary(in);
    ASSERT_TRUE(summary.part_overview);
    // The Windows row's detail joins the build with the uptime of 3,600,000 ms, one hour.
    EXPECT_EQ(summary.part_overview->back(),
              (SummaryPartRow{0, "Build 19045, up for 1 hour", "windows", "Windows", "Windows 10 Pro", ""}));
    // On Linux the system's part is titled by the system it is.
    in.system = OwnSystem::Linux;
    facts.product_name = "Debian GNU/Linux 12 (bookworm)";
    // On Linux the row title ignores the product name and names the platform.
    EXPECT_EQ(build_system_summary(in).part_overview->back().title, "Linux");
    in.system = OwnSystem::Windows;

    in.picked = PartKind::Drives;
    page = build_system_summary(in);
    // The title is the model's first word with the size; 1,000,204,886,016 bytes rounds to 1 TB.
    EXPECT_EQ(page.section_title, "Samsung 1 TB");
    EXPECT_EQ(page.hardware_status, "1 drive, 1 TB in all");
    ASSERT_TRUE(page.part_sensors);
    ASSERT_EQ(page.part_sensors->size(), 1u);
    EXPECT_TRUE(page.part_sensors->front().title.empty());
}

TEST(SystemInfoPage, AttentionRule) {
    // The last field of each row is its level; 2 marks a row that needs attention.
    const PartSection warn_space{"", "", {{"Model", "x", "", 0}, {"Space on C", "1.0 GB free of 900 GB", "", 2}}};
    const PartSection warn_speed{"", "", {{"Speed", "2133 MT/s (rated 3200)", "", 2}}};
    const PartSection cut{"", "", {{"Health", " Worn (12% left) ", "", 2}}};
    struct Case {
        std::vector<PartSection> sections;
        std::vector<SensorSection> sensors;
        PartAttention expected;
    };
    // A meter with a note is a gap and does not count, even at level 3.
    SensorSection noted = meters_section({{3, "Gap"}});
    noted.meters[0].note = "needs the driver";
    // Expected results: the highest level wins, and between equal levels the later section wins.
    // Meters read as label, value and level word, and part rows as label and value. Some labels
    // get fixed wording, and the Health value is trimmed and cut before the bracket. All level 0
    // gives empty text.
    const Case cases[] = {
        {{}, {meters_section({{3, "Core"}, {2, "Package"}})}, {"Core 90 °C, hot", 3}},
        {{}, {meters_section({{2, "First"}}), meters_section({{2, "Second"}})}, {"Second 90 °C, warm", 2}},
        {{warn_space}, {noted}, {"Space on C: 1.0 GB free of 900 GB", 2}},
        {{warn_speed}, {}, {"Runs below its rated speed", 2}},
        {{cut}, {}, {"Health: Worn", 2}},
        {{PartSection{"", "", {{"Holds", "60%", "", 2}}}}, {}, {"The battery is worn", 2}},
        {{PartSection{"", "", {{"Model", "x", "", 0}}}}, {meters_section({{0, "Cool"}})}, {"", 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(part_attention(c.sections, c.sensors), c.expected) << c.expected.text;
}

TEST(SystemInfoPage, FindPartByKeyPrefersTheMainList) {
    SystemPart a;
    a.key = "windows";
    a.name_line = "main";
    SystemPart b = a;
    b.name_line = "second";
    SystemPart c;
    c.key = "memory";
    // The main list is searched first, and the second only when the main list has no match; keys
    // compare case-sensitively.
    EXPECT_EQ(find_part_by_key("windows", {a}, {b})->name_line, "main");
    EXPECT_EQ(find_part_by_key("windows", {c}, {b})->name_line, "second");
    EXPECT_FALSE(find_part_by_key("Windows", {a}, {b}));
    EXPECT_FALSE(find_part_by_key("windows", {}, {}));
}

TEST(SystemInfoPage, SensorTilesCarryTheirRingAndSize) {
    const HardwareInfo info = inventory();
    // Two load readings give a ring of two points for the graph.
    SensorHistory history;
    for (double v : {0.2, 0.4})
        record_sensor_readings(history, {{"cpu.load", "Processor", "Load", "Windows counters", v, SensorUnit::Percent}});
    HardwareSample sample;
    sample.cpu_load = 0.4f;
    SystemInfoInputs in;
    in.inventory = &info;
    in.sample = &sample;
    in.history = &history;
    struct Case {
        double scale;
        int32_t width, height;
    };
    // The graph is 56 by 26 times the scale, but 0.25 gives 28 by 13, the size at 0.5.
    for (const Case& c : {Case{1, 56, 26}, Case{1.5, 84, 39}, Case{0.25, 28, 13}}) {
        in.scale = c.scale;
        const SystemInfoPage page = build_system_summary(in);
        ASSERT_TRUE(page.summary_rows);
        ASSERT_EQ(page.summary_graphs.size(), page.summary_rows->size());
        bool charted = false;
        for (size_t i = 0; i < page.summary_graphs.size(); ++i) {
            // The row's own graph flag stays off; the picture travels in summary_graphs at the
            // same index.
            EXPECT_FALSE((*page.summary_rows)[i].has_graph);
            if (!page.summary_graphs[i]) continue;
            charted = true;
            EXPECT_EQ(page.summary_graphs[i]->width, c.width);
            EXPECT_EQ(page.summary_graphs[i]->height, c.height);
            EXPECT_EQ(page.summary_graphs[i]->points, ring_series(history.rings.at("cpu.load")));
        }
        EXPECT_TRUE(charted);
        // The sensors entry's detail repeats the headline of the sensor overview built from the
        // same inputs.
        EXPECT_EQ(page.sensors->detail, build_sensor_overview(sample, info, history, {}, false, true, false).headline);
    }
}

TEST(SystemInfoPage, SensorSectionRow) {
    SensorSection s;
    s.title = "PROCESSOR";
    s.status = "Reading";
    s.action = SensorAction::RestartAsAdmin;
    s.cores = {{{0.5f, 0.25f}, "4.2"}, {{0.75f}, ""}};
    SensorMeter meter;
    meter.label = "Temperature";
    meter.stats = SensorMeterStats{"30° lowest", "80° highest", "30°", "80°", 0.5f, 0.1f, 0.9f, -1};
    s.meters = {meter, gap_line("Fan", "needs the driver")};
    const OverviewSection row = overview_section_row(s);
    // RestartAsAdmin comes out as action code 2.
    EXPECT_EQ(row.action, 2);
    EXPECT_EQ(row.status, "Reading");
    // Thread loads become the two bar values; a one-thread core gets 0 for the second and false in
    // the last field.
    EXPECT_EQ(row.cores, (std::vector<CoreBar>{{"4.2", 0.5, 0.25, true}, {"", 0.75, 0, false}}));
    ASSERT_EQ(row.meters.size(), 2u);
    EXPECT_TRUE(row.meters[0].has_stats);
    EXPECT_EQ(row.meters[0].stats.highest_text, "80° highest");
    // Stats text and positions are copied through unchanged, including a mark position of -1.
    EXPECT_EQ(row.meters[0].stats.mark_pos, -1);
    EXPECT_FALSE(row.meters[1].has_stats);
    EXPECT_EQ(row.meters[1].note, "needs the driver");
    EXPECT_FALSE(row.meters[0].has_graph);
}

}  // namespace

TEST(SystemInfoPage, SensorIdsBesideTheMeters) {
    const HardwareInfo info = inventory();
    SensorHistory history;
    for (double v : {0.2, 0.4})
        record_sensor_readings(history, {{"cpu.load", "Processor", "Load", "Windows counters", v, SensorUnit::Percent}});
    HardwareSample sample;
    sample.cpu_load = 0.4f;
    // Without the driver, the processor readings it would supply become gap lines.
    sample.driver.kind = DriverStatus::Kind::NotInstalled;
    SystemInfoInputs in;
    in.inventory = &info;
    in.sample = &sample;
    in.history = &history;
    in.modules = true;  // gap lines stand where the driver would read
    in.picked = PartKind::Processor;
    const SystemInfoPage page = build_system_summary(in);
    ASSERT_TRUE(page.part_sensors);
    // part_sensor_ids runs parallel to part_sensors, with one id per meter, so each label maps to
    // its sensor id.
    ASSERT_EQ(page.part_sensor_ids.size(), page.part_sensors->size());
    std::map<std::string, std::string> id_by_label;
    for (size_t s = 0; s < page.part_sensors->size(); ++s) {
        const auto& meters = (*page.part_sensors)[s].meters;
        ASSERT_EQ(page.part_sensor_ids[s].size(), meters.size());
        for (size_t m = 0; m < meters.size(); ++m) id_by_label[meters[m].label] = page.part_sensor_ids[s][m];
    }
    EXPECT_EQ(id_by_label["Load"], "cpu.load");
    // A gap line has no sensor behind it.
    ASSERT_TRUE(id_by_label.contains("Temperature"));
    EXPECT_EQ(id_by_label["Temperature"], "");
}
