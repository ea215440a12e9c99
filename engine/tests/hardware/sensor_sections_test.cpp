/*
 * Checks the sensor overview builders. Each test fills a HardwareSample, a HardwareInfo inventory
 * and a SensorHistory (through record_sensor_readings), then passes them to one section builder or
 * to build_sensor_overview. It compares the exact strings, meter labels and flags that come back.
 * Driver, module and installer states are passed in separately; they change the notes, status
 * lines and actions a section carries. What shows depends on both the live sample and what the
 * history holds. Several cases pin tie-breaking, rounding and singular or plural wording with
 * worked numbers.
 */
#include "hardware/sensor_sections.h"

#include <gtest/gtest.h>

namespace {

// Records one reading under id with fixed group, label and source text, so tests vary only the id,
// value and unit; the unit defaults to Celsius.
void record(SensorHistory& history, const std::string& id, double value, SensorUnit unit = SensorUnit::Celsius) {
    record_sensor_readings(history, {SensorReading{id, "Group", "Label", "Source", value, unit}});
}

// Collects meter labels in order, so one comparison checks both which meters a section kept and
// their sequence.
std::vector<std::string> meter_labels(const SensorSection& section) {
    std::vector<std::string> labels;
    for (const SensorMeter& m : section.meters) labels.push_back(m.label);
    return labels;
}

// Driver status with an empty message, so only the kind steers the output.
DriverStatus driver(DriverStatus::Kind kind) { return DriverStatus{kind, ""}; }

}  // namespace

TEST(SensorOverview, CleanProcessorNames) {
    // Trademark marks, the trailing CPU word, the clock speed and the core-count suffix are
    // dropped; a bare generic word leaves an empty name.
    EXPECT_EQ(clean_processor_name("Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz"), "Intel Core i7-9700K");
    EXPECT_EQ(clean_processor_name("AMD Ryzen 7 5800X 8-Core Processor"), "AMD Ryzen 7 5800X");
    EXPECT_EQ(clean_processor_name("Processor"), "");
}

TEST(SensorOverview, ProcessorSectionWithoutTheDriver) {
    HardwareSample sample;
    sample.driver = driver(DriverStatus::Kind::NotInstalled);
    sample.cores.resize(2);
    // Core 1 has loads 0.5 and 0, and core 2 has 0.25 and 0.25; both total 0.5, which makes the
    // tie that the busiest-core check relies on.
    sample.cores[0].thread_loads = {0.5f, 0.0f};
    sample.cores[1].thread_loads = {0.25f, 0.25f};
    // The clock of 4200 becomes the text 4.2, and only core 2 has a clock set.
    sample.cores[1].clock = 4200;
    SensorHistory history;
    // Records four of the processor ids; power gets no reading, yet a Power meter still appears
    // below.
    for (const char* id : {"cpu.clock", "cpu.effective", "cpu.load", "cpu.temp"}) record(history, id, 1);
    HardwareInfo info;
    info.processor = ProcessorInfo{};
    info.processor->name = "AMD Ryzen 7 5800X 8-Core Processor";
    info.processor->performance_cores = 8;
    const SensorSection s = processor_overview_section(sample, info, history, true);
    // The subtitle joins the cleaned name and the performance core count.
    EXPECT_EQ(s.subtitle, "AMD Ryzen 7 5800X, 8 cores");
    EXPECT_EQ(s.busiest, "Core 2 is the busiest.");  // a tie goes to the later core
    EXPECT_EQ(s.cores[1].clock, "4.2");
    EXPECT_EQ(meter_labels(s), (std::vector<std::string>{"Clock", "Effective clock", "Load", "Temperature", "Power"}));
    // The temperature was recorded, but with the driver not installed its meter carries a note and
    // no stats; power gets the shorter note.
    EXPECT_EQ(s.meters[3].note, "Needs the sensor driver. Windows shows it only to drivers.");
    EXPECT_EQ(s.meters[4].note, "Needs the sensor driver.");
    EXPECT_FALSE(s.meters[3].stats);
}

TEST(SensorOverview, GapReasons) {
    // A failed module's message is folded into the sentence after a colon and closed with a full
    // stop.
    ModuleStatus failed{ModuleStatus::Kind::Failed, "its module is not in this build"};
    EXPECT_EQ(sensor_gap_reason(driver(DriverStatus::Kind::Ready), failed, true),
              "The sensor driver did not answer: its module is not in this build.");
    EXPECT_EQ(sensor_gap_reason(driver(DriverStatus::Kind::NeedsAdmin), {}, false),
              "Needs administrator rights to use the sensor driver.");
    // With the driver ready and no module failure, the reason falls back to a plain reading
    // message.
    EXPECT_EQ(sensor_gap_reason(driver(DriverStatus::Kind::Ready), {}, false), "Reading.");
}

TEST(SensorOverview, GraphicsLimitsSubtitleAndFan) {
    struct Case {
        std::optional<float> warning, max;
        float warm, hot;
    };
    // Worked limits: a warning of 65 with no maximum gives 83 and 90; 95 with a maximum of 100
    // keeps both; a maximum of 92, below the warning of 95, gives a hot limit of 102.
    for (const Case& c : {Case{65.0f, std::nullopt, 83, 90}, Case{95.0f, 100.0f, 95, 100}, Case{95.0f, 92.0f, 95, 102}}) {
        GpuFigures gpu;
        gpu.temp_warning = c.warning;
        gpu.temp_max = c.max;
        EXPECT_EQ(gpu_temperature_limits(gpu), std::pair(c.warm, c.hot));
    }
    HardwareSample sample;
    sample.gpus.resize(1);
    // The only card reports a fan at 0, and the history holds a matching 0 reading.
    sample.gpus[0].fan_rpm = 0;
    HardwareInfo info;
    info.graphics.resize(1);
    info.graphics[0].name = "Card";
    // 8,482,560,000 bytes is about 7.9 GiB, which shows as 8 GB in the subtitle.
    info.graphics[0].dedicated_bytes = 8'482'560'000;  // 7.9 GiB
    SensorHistory history;
    record(history, "gpu0.fan", 0, SensorUnit::Rpm);
    SensorSection s = graphics_overview_section(sample, info, history, 0, OwnSystem::Windows);
    EXPECT_EQ(s.subtitle, "Card, 8 GB");
    info.graphics[0].name.clear();  // a card Windows gives no name for: no empty slot
    EXPECT_EQ(graphics_overview_section(sample, info, history, 0, OwnSystem::Windows).subtitle, "8 GB");
    info.graphics[0].name = "Card";
    // With no temperature and a fan at 0, the section has no meters, only a note whose wording
    // depends on the platform passed in.
    EXPECT_EQ(meter_labels(s), std::vector<std::string>{});
    EXPECT_EQ(s.note, "Its driver does not report a temperature to Windows.");
    EXPECT_EQ(graphics_overview_section(sample, info, history, 0, OwnSystem::Linux).note,
              "Its driver does not report a temperature that Varnoke can read.");
    // After a 900 rpm reading and a temperature are recorded, both meters appear; the sample's fan
    // still reads 0, and the note explains the stopped fans.
    record(history, "gpu0.fan", 900, SensorUnit::Rpm);
    record(history, "gpu0.temp", 40);
    sample.gpus[0].temperature = 40;
    s = graphics_overview_section(sample, info, history, 0, OwnSystem::Windows);
    EXPECT_EQ(meter_labels(s), (std::vector<std::string>{"Temperature", "Fan"}));
    EXPECT_EQ(s.note, "The fans stop while the card is cool. That is normal for this card.");
}

TEST(SensorOverview, NvidiaInformationLines) {
    HardwareSample sample;
    sample.gpus.resize(1);
    // These figures alone produce four information lines, even with an empty inventory and
    // history.
    NvidiaFigures n;
    // Three throttle bits set together give one sentence naming three causes.
    n.throttle_reasons = 0x4 | 0x20 | 0x100;
    n.pstate = 8;
    n.pcie_link = std::pair(4u, 16u);
    // The current link and the maximum differ in lane count, which adds the note about slowing the
    // link while resting.
    n.pcie_link_max = std::pair(4u, 8u);
    n.bus_width = 256;
    n.driver_version = "551.23";
    sample.gpus[0].nvidia = n;
    const SensorSection s = graphics_overview_section(sample, HardwareInfo{}, SensorHistory{}, 0, OwnSystem::Windows);
    ASSERT_EQ(s.meters.size(), 4u);
    EXPECT_EQ(s.meters[0].now, "The power limit, its temperature and the screen's clock.");
    EXPECT_EQ(s.meters[1].now, "P8, resting");
    EXPECT_EQ(s.meters[2].now, "PCIe 4.0 x16 now; PCIe 4.0 x8 at most (it slows the link while resting)");
    EXPECT_EQ(s.meters[3].now, "256-bit memory bus, driver 551.23");
    // A single different bit replaces the cause list with the resting sentence.
    sample.gpus[0].nvidia->throttle_reasons = 0x1;
    EXPECT_EQ(graphics_overview_section(sample, HardwareInfo{}, SensorHistory{}, 0, OwnSystem::Windows).meters[0].now,
              "Nothing: it rests while nothing asks for speed.");
}

TEST(SensorOverview, BatterySections) {
    BatteryInfo battery;
    // Zero cycles and no capacities give no section at all; with one cycle the note uses the
    // singular.
    battery.cycles = 0;
    EXPECT_FALSE(battery_overview_section(battery));
    battery.cycles = 1;
    EXPECT_EQ(battery_overview_section(battery)->note, "1 charge cycle so far.");
    // 39,700 of 50,000 mWh is 79.4%, shown as 79%; 39.7 Wh rounds to 40. At this share the battery
    // is called worn.
    battery.design_capacity_mwh = 50'000;
    battery.full_capacity_mwh = 39'700;
    battery.cycles = 300;
    EXPECT_EQ(battery_overview_section(battery)->note,
              "It holds 40 Wh of the 50 Wh it was made for (79%). It is worn; runs on battery are shorter than when it "
              "was new. 300 charge cycles so far.");
}

TEST(SensorOverview, BoardStatusAndActions) {
    HardwareSample sample;
    HardwareInfo info;
    SensorHistory history;
    sample.driver = driver(DriverStatus::Kind::NotInstalled);
    // Without the driver the board section has only the generic subtitle, the set-up action and no
    // meters.
    SensorSection s = board_overview_section(sample, info, history, {}, false, true);
    EXPECT_EQ(s.title, "BOARD AND FANS");
    EXPECT_EQ(s.subtitle, "The board");
    EXPECT_EQ(s.action, SensorAction::SetUpSensors);
    EXPECT_TRUE(s.meters.empty());

    // A finished install that carries a message shows that message as the status, and the action
    // label gains a note about where it downloads from.
    DriverInstallState install{DriverInstallState::Kind::Finished, "The download failed.", true};
    s = board_overview_section(sample, info, history, install, false, true);
    EXPECT_EQ(s.status, "The download failed.");
    EXPECT_EQ(s.action_label, "Set up sensors (downloads from GitHub)");

    // Ready with a found chip: the meters come, except while the installer runs.
    info.board_maker = "ASUSTeK COMPUTER INC.";
    info.board_model = "PRIME B550";
    sample.driver = driver(DriverStatus::Kind::Ready);
    sample.superio = {SuperIoStatus::Kind::Found, 0, "Nuvoton NCT6798D"};
    sample.board_temps = {{"SYSTIN", "Board", 35}, {"AUXTIN0", "Aux", 30}};
    // FAN1 reads 0, so it gets no meter and is counted in the status sentence instead; AUXTIN0 has
    // no history and gets no meter either.
    sample.board_fans = {{"FAN1", "Fan 1", 0}, {"FAN2", "Fan 2", 800}};
    // A board battery voltage of 2.5 brings the low-battery warning into the status.
    sample.board_volts = {{"VBAT", "Battery", 2.5}};
    record(history, "board.temp.SYSTIN", 35);
    record(history, "board.fan.FAN2", 800, SensorUnit::Rpm);
    record(history, "board.fan.FAN1", 0, SensorUnit::Rpm);
    record(history, "board.volt.VBAT", 2.5, SensorUnit::Volts);
    s = board_overview_section(sample, info, history, {}, false, true);
    // The maker's long registered name is shortened before the model.
    EXPECT_EQ(s.subtitle, "ASUS PRIME B550");
    EXPECT_EQ(meter_labels(s), (std::vector<std::string>{"Board", "Fan 2", "Battery"}));
    EXPECT_EQ(s.status, "Read from its Nuvoton NCT6798D chip. One fan input read nothing: no fan, or one that stands "
                        "still. The board's battery runs low. When it is flat, the firmware forgets its settings and "
                        "the clock.");
    // While the installer is in progress, its message replaces the status, and meters and the
    // action are withheld even though the driver is ready.
    s = board_overview_section(sample, info, history, {DriverInstallState::Kind::InProgress, "Downloading.", false}, false, true);
    EXPECT_EQ(s.status, "Downloading.");
    EXPECT_TRUE(s.meters.empty());
    EXPECT_EQ(s.action, SensorAction::None);

    // An unknown chip yields a status with its ID in hex; whether a maker is named depends on the
    // ID.
    sample.superio = {SuperIoStatus::Kind::UnknownChip, 0xD42A, ""};
    EXPECT_EQ(board_overview_section(sample, info, history, {}, false, true).status,
              "The board's sensors sit on a Nuvoton chip (ID D42A) that Varnoke does not read yet.");
    sample.superio.chip_id = 0x8721;
    EXPECT_EQ(board_overview_section(sample, info, history, {}, false, true).status,
              "The board's sensors sit on a chip (ID 8721) that Varnoke does not read yet.");
}

TEST(SensorOverview, Headlines) {
    struct Case {
        std::optional<float> cpu;
        std::optional<float> drive;
        const char* headline;
        const char* sentence;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "No temperatures", "Nothing in this PC reports a temperature without the sensor driver."},
        {79.0f, 58.0f, "Cool", "Everything runs cool. The warmest part is the processor, at 79 °C."},
        {85.0f, 71.0f, "Hot", "The drive is hot, at 71 °C. Check that its fans turn and the case gets fresh air."},
        {85.0f, 40.0f, "Warm", "The processor runs warm, at 85 °C. That is normal under heavy work."},
    };
    HardwareInfo info;
    info.drives.resize(1);
    // Only the processor and the one drive carry temperatures. 79 and 58 read as cool with the
    // warmest part named. At 85 the processor alone is warm, but with the drive at 71 the drive is
    // hot and takes the sentence.
    for (const Case& c : cases) {
        HardwareSample sample;
        sample.cpu_temp = c.cpu;
        sample.drive_temps = {c.drive};
        const SensorOverview o = build_sensor_overview(sample, info, SensorHistory{}, {}, false, true, false);
        EXPECT_EQ(o.headline, c.headline);
        EXPECT_EQ(o.sentence, c.sentence);
    }
    // Without the driver's modules the sentence does not point at a driver.
    EXPECT_EQ(build_sensor_overview(HardwareSample{}, info, SensorHistory{}, {}, false, false, false, OwnSystem::Windows)
                  .sentence,
              "Nothing in this PC reports a temperature to Windows.");
    // Linux's readings are its own, and the graphics tile says none was found rather than what Windows reports.
    const SensorOverview linux_overview =
        build_sensor_overview(HardwareSample{}, info, SensorHistory{}, {}, false, false, false, OwnSystem::Linux);
    EXPECT_EQ(linux_overview.sentence, "Nothing in this PC reports a temperature that Varnoke can read.");
    ASSERT_GE(linux_overview.tiles.size(), 2u);
    EXPECT_EQ(linux_overview.tiles[1].detail, "None found");
    HardwareSample hot;
    hot.cpu_temp = 99;
    // Even at 99, the final true argument makes the overview report that it is still reading, at
    // level 0.
    const SensorOverview reading = build_sensor_overview(hot, info, SensorHistory{}, {}, false, true, true);
    EXPECT_EQ(reading.headline, "Reading");
    EXPECT_EQ(reading.sentence, "Reading the sensors.");
    EXPECT_EQ(reading.level, 0u);
}

TEST(SensorOverview, AssemblyAndTiles) {
    HardwareSample sample;
    sample.gpus.resize(2);
    // 4 GiB used of 16 GiB gives the memory tile's detail.
    sample.mem_used = 4ull << 30;
    sample.mem_total = 16ull << 30;
    HardwareInfo info;
    info.drives.resize(2);
    info.drives[0].health = DriveHealth{};
    info.drives[1].health = DriveHealth{};
    // With no temperatures and no adapters, the first two tiles show an ellipsis and the network
    // tile shows Offline.
    SensorOverview o = build_sensor_overview(sample, info, SensorHistory{}, {}, false, true, false);
    EXPECT_EQ(o.gpu_sections.size(), 2u);
    EXPECT_EQ(o.sections.back().title, "BOARD AND FANS");
    ASSERT_EQ(o.tiles.size(), 5u);
    EXPECT_EQ(o.tiles[0].value, "\u2026");
    EXPECT_EQ(o.tiles[1].value, "\u2026");
    EXPECT_EQ(o.tiles[1].sensor_id, "gpu0.vram");
    EXPECT_EQ(o.tiles[2].detail, "4.0 of 16.0 GB");
    // Two drives that both have health records are counted and described together.
    EXPECT_EQ(o.tiles[3].value, "2 drives");
    EXPECT_EQ(o.tiles[3].detail, "Both healthy");
    EXPECT_EQ(o.tiles[4].value, "Offline");

    // With a single card, the board section is placed at the end of the graphics list.
    sample.gpus.resize(1);
    NetworkAdapter wired;
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    wired.link_bits_per_second = 1'000'000'000;
    info.network_adapters = {wired};
    // A rate of 300 rounds to 0 KB/s, shown beside the 1 Gbps link speed.
    sample.net_rate = 300;
    // Once drives report temperatures, the drive tile shows the highest one instead of a count.
    sample.drive_temps = {41.0f, 41.0f};
    o = build_sensor_overview(sample, info, SensorHistory{}, {}, false, true, false);
    EXPECT_EQ(o.gpu_sections.back().title, "BOARD AND FANS");
    EXPECT_EQ(o.tiles[3].value, "41 °C");
    EXPECT_EQ(o.tiles[3].sensor_id, "drive1.temp");  // a later drive wins a tie
    EXPECT_EQ(o.tiles[4].value, "1 Gbps");
    EXPECT_EQ(o.tiles[4].detail, "Wired, 0 KB/s");
}
