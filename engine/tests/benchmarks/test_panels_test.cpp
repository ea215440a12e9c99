#include "benchmarks/test_panels.h"

#include <gtest/gtest.h>

#include "base/times.h"
#include "scratch_folder.h"
#include "sys/files.h"

namespace {

// Every result time reads as 5 March 2023, 10:00; today is 1 June 2026.
LocalClock fixed_clock() {
    return {[](uint64_t) { return std::optional<LocalTime>(LocalTime{2023, 3, 5, 10, 0}); }, {2026, 6, 1}};
}

constexpr const char* when = "5 March 2023";

MemoryResult memory_result(std::optional<double> read, std::optional<double> write, std::optional<double> copy,
                           std::optional<MemoryEstimate> estimate = std::nullopt) {
    return {1, read, write, copy, 8, estimate};
}

}  // namespace

TEST(TestPanels, Formatters) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {{3'512'345'678, "3,512"}, {412'345'678, "412"},  {61'234'567, "61.2"}, {1'234'567, "1.23"},
                 {1e9, "1,000"},           {999'400'000, "999"}, {-1, "0.00"},        {4'999'999, "5.00"}};
    for (const auto& c : cases) EXPECT_EQ(format_drive_speed(c.rate), c.text) << c.rate;
    EXPECT_EQ(gbps_tile("READ", std::nullopt, "n"), (BenchTile{"", "READ", "n", "not measured"}));
    EXPECT_EQ(gbps_tile("READ", 25.43e9, ""), (BenchTile{"25.4", "READ", "", "GB/s"}));
    EXPECT_EQ(result_when_text(1, fixed_clock()), when);
    EXPECT_EQ(result_when_text(1, LocalClock{[](uint64_t) { return std::optional<LocalTime>(); }, {}}), "");
}

TEST(TestPanels, MemoryPanelStates) {
    const LocalClock clock = fixed_clock();
    const BenchView empty = memory_test_panel({}, "A notice", std::nullopt, nullptr, {}, clock);
    EXPECT_EQ(empty.start_text, "Measure memory speed");
    EXPECT_EQ(empty.description, "Reads, writes and copies a 512 MB block on every core, about 7 seconds.");
    EXPECT_EQ(empty.steps, (std::vector<std::string>{"Read", "Write", "Copy"}));
    EXPECT_EQ(empty.notice, "A notice");
    EXPECT_FALSE(empty.has_result || empty.running);
    EXPECT_TRUE(empty.tiles.empty() && empty.latest.empty());

    const BenchView running = memory_test_panel({memory_result(1e9, 1e9, 1e9)}, "", MemoryRunState{1, 0.5f, 0}, nullptr, {}, clock);
    EXPECT_TRUE(running.running);
    EXPECT_FALSE(running.has_result);
    EXPECT_EQ(running.stage, "Writing memory");
    EXPECT_EQ(running.step, 1);
    EXPECT_FLOAT_EQ(running.step_progress, 0.5f);
    EXPECT_EQ(running.live_value, "...");
    EXPECT_TRUE(running.tiles.empty());
    EXPECT_EQ(memory_test_panel({}, "", MemoryRunState{2, 0.9f, 38.2e9}, nullptr, {}, clock).live_value, "38.2");
}

TEST(TestPanels, MemoryPanelResult) {
    const LocalClock clock = fixed_clock();
    std::vector<MemoryResult> results;
    results.push_back(memory_result(25.43e9, 20.1e9, std::nullopt));
    results.push_back(memory_result(38.2e9, 30e9, std::nullopt, MemoryEstimate{"DDR4", 51.2e9, 3200, 2, false}));
    MemoryStick lone;
    lone.configured_mts = 3200;
    const std::vector<MemoryStick> sticks = {lone};
    const BenchView view = memory_test_panel(results, "", std::nullopt, &sticks, {ChannelGuess::Kind::Single, 0}, clock);
    EXPECT_TRUE(view.has_result);
    EXPECT_EQ(view.latest, std::string("Latest test: ") + when);
    // A time the clock cannot give leaves no "Latest test:" with nothing after it.
    EXPECT_EQ(memory_test_panel(results, "", std::nullopt, &sticks, {ChannelGuess::Kind::Single, 0}, LocalClock{}).latest, "");
    ASSERT_EQ(view.tiles.size(), 4u);
    EXPECT_EQ(view.tiles[0], (BenchTile{"38.2", "READ", "75% of the most", "GB/s"}));
    EXPECT_EQ(view.tiles[2], (BenchTile{"", "COPY", "Reading and writing at once", "not measured"}));
    EXPECT_EQ(view.tiles[3], (BenchTile{"51.2", "THE MOST IT CAN MOVE", "DDR4 at 3200 MT/s in two channels", "GB/s"}));
    ASSERT_EQ(view.notes.size(), 1u);
    EXPECT_EQ(view.notes[0].kind, 2);
    ASSERT_EQ(view.history.size(), 1u);
    EXPECT_EQ(view.history[0], (BenchHistoryRow{"Read 25.4, write 20.1, copy - GB/s", when}));

    // Kept without an estimate: not known, whatever the inventory says now.
    const BenchView older = memory_test_panel({results[0]}, "", std::nullopt, &sticks, {ChannelGuess::Kind::Single, 0}, clock);
    EXPECT_EQ(older.tiles[3], (BenchTile{"", "THE MOST IT CAN MOVE", "", "not known"}));
    EXPECT_EQ(older.tiles[0].note, "");
    EXPECT_TRUE(older.history.empty());
    EXPECT_TRUE(memory_test_panel({results[0]}, "", std::nullopt, nullptr, {}, clock).notes.empty());
}

TEST(TestPanels, DrivePanel) {
    const LocalClock clock = fixed_clock();
    HardwareInfo inventory;
    DriveInfo drive;
    drive.model = "Disk";
    drive.volumes = {{"C:", 0, 0}, {"D:", 0, 0}};
    inventory.drives = {drive};
    const BenchView empty = drive_test_panel({}, "", "D:", std::nullopt, &inventory, clock);
    EXPECT_EQ(empty.options, (std::vector<std::string>{"C: Disk", "D: Disk"}));
    EXPECT_EQ(empty.selected, 1);
    EXPECT_EQ(empty.option_label, "Drive");
    EXPECT_EQ(drive_test_panel({}, "", std::nullopt, std::nullopt, nullptr, clock).options.size(), 0u);
    EXPECT_EQ(drive_test_panel({}, "", "Z:", std::nullopt, &inventory, clock).selected, 0);

    const struct {
        DriveProgress progress;
        const char* stage;
        int step;
        double step_progress;
    } cases[] = {
        {{DriveStage::TestFile, 0, 0, 0, 0.5f / 17}, "Writing the 1 GB test file", 0, 0.5},
        {{DriveStage::Test, 0, 0, 5e8, 2.0f / 17}, "Reading SEQ1M Q8T1", 1, 0.125},
        {{DriveStage::Test, 1, 2, 0, 14.0f / 17}, "Writing RND4K Q32T1", 2, 0.625},
    };
    for (const auto& c : cases) {
        const BenchView view = drive_test_panel({}, "", std::nullopt, DriveRunState{c.progress, "C:", "Disk"}, &inventory, clock);
        EXPECT_EQ(view.stage, c.stage);
        EXPECT_EQ(view.step, c.step);
        EXPECT_NEAR(view.step_progress, c.step_progress, 1e-6) << c.stage;
        EXPECT_EQ(view.detail, "On C: Disk.");
        EXPECT_TRUE(view.running);
    }
    EXPECT_EQ(drive_test_panel({}, "", std::nullopt, DriveRunState{cases[1].progress, "C:", "Disk"}, &inventory, clock).live_value, "500");

    // A drive that gives no model, or a result with no time, leaves no empty slot.
    EXPECT_EQ(drive_test_panel({}, "", std::nullopt, DriveRunState{cases[0].progress, "C:", ""}, &inventory, clock).detail, "On C:.");
    EXPECT_EQ(drive_test_panel({}, "", std::nullopt, DriveRunState{cases[0].progress, "", ""}, &inventory, clock).detail, "");
    const DriveResult nameless{2, "C:", "", {3.5e9, 2e9, 4e8, 4'999'999}, {3e9, 1e9, 3e8, std::nullopt}};
    EXPECT_EQ(drive_test_panel({nameless}, "", std::nullopt, std::nullopt, &inventory, clock).latest,
              std::string("Latest test: ") + when + ", C:");
    EXPECT_EQ(drive_test_panel({nameless}, "", std::nullopt, std::nullopt, &inventory, LocalClock{}).latest, "Latest test: C:");

    const DriveResult old{1, "D:", "Disk", {3e9, std::nullopt, std::nullopt, 4e6}, {2e9, std::nullopt, std::nullopt, std::nullopt}};
    const DriveResult latest{2, "C:", "Disk", {3.5e9, 2e9, 4e8, 4'999'999}, {3e9, 1e9, 3e8, std::nullopt}};
    const BenchView view = drive_test_panel({old, latest}, "", std::nullopt, std::nullopt, &inventory, clock);
    EXPECT_EQ(view.latest, std::string("Latest test: ") + when + ", C: Disk");
    ASSERT_EQ(view.tiles.size(), 4u);
    EXPECT_EQ(view.tiles[0], (BenchTile{"3,500", "LARGE FILES", "3,000 MB/s write\nSEQ1M Q8T1", "MB/s read"}));
    EXPECT_EQ(view.tiles[3], (BenchTile{"5.00", "SMALL, ONE AT A TIME", "\nRND4K Q1T1", "MB/s read"}));
    ASSERT_EQ(view.notes.size(), 1u);
    EXPECT_TRUE(view.notes[0].text.starts_with("Small pieces read at 5.00 MB/s, a hard drive's pace"));
    for (const auto& [system, starts] : {std::pair{OwnSystem::Windows, "Windows"}, std::pair{OwnSystem::Linux, "the system"}})
        EXPECT_NE(drive_test_panel({old, latest}, "", std::nullopt, std::nullopt, &inventory, clock, system)
                      .notes[0]
                      .text.find(std::string("pace: ") + starts + " and programs start slowly"),
                  std::string::npos);
    ASSERT_EQ(view.history.size(), 1u);
    EXPECT_EQ(view.history[0].text, "D: large files 3,000 read, 2,000 write; small pieces 4.00 read MB/s");
    DriveResult fast = latest;
    fast.reads[3] = 5e6;
    fast.reads[0] = std::nullopt;
    const BenchView quick = drive_test_panel({fast}, "", std::nullopt, std::nullopt, &inventory, clock);
    EXPECT_TRUE(quick.notes.empty());
    EXPECT_TRUE(quick.history.empty());
    EXPECT_EQ(quick.tiles[0].unit, "not measured");
}

TEST(TestPanels, StressPanel) {
    const LocalClock clock = fixed_clock();
    const BenchView empty = stress_test_panel({}, "", 1, std::nullopt, 8, "SSE2", clock, true);
    EXPECT_EQ(empty.options, (std::vector<std::string>{"1 min", "5 min", "10 min", "30 min"}));
    EXPECT_EQ(empty.selected, 1);
    EXPECT_EQ(empty.description, "Every thread at full load (SSE2), every answer checked.");

    StressRunState run{150, 0, {}};
    BenchView running = stress_test_panel({}, "", 1, run, 0, "SSE2", clock, true);
    EXPECT_EQ(running.stage, "All 4 threads at full load, 2:30");
    EXPECT_EQ(running.detail, "2:30 of 5:00, no errors.");
    EXPECT_FLOAT_EQ(running.step_progress, 0.5f);
    EXPECT_EQ(running.live_value, "...");
    run.elapsed = 65.7;
    run.errors = 1234;
    run.readings.clock_now = 4523;
    running = stress_test_panel({}, "", 1, run, 8, "SSE2", clock, true);
    EXPECT_EQ(running.live_value, "4.52");
    EXPECT_EQ(running.live_unit, "GHz now");
    run.readings.temp_now = 85.6f;
    run.readings.temp_max = 86.2f;
    run.readings.power_max = 142.0f;
    running = stress_test_panel({}, "", 1, run, 8, "SSE2", clock, true);
    EXPECT_EQ(running.live_value, "86");
    EXPECT_EQ(running.live_unit, "°C now");
    EXPECT_EQ(running.detail, "1:05 of 5:00, clock 4.52 GHz, 86 °C at most, 142 W, 1,234 errors.");

    StressResult result;
    result.time = 1;
    result.seconds = 300;
    result.planned = 300;
    result.threads = 16;
    result.errors = 1234;
    result.kind = "AVX2 and FMA";
    StressResult hot = result;
    hot.errors = 0;
    hot.temp = 90.0f;
    hot.seconds = 120;
    hot.clock_low = 3900;
    hot.clock_high = 4800;
    hot.clock_first = 4800;
    hot.clock_last = 4000;
    const BenchView view = stress_test_panel({hot, result}, "", 0, std::nullopt, 8, "SSE2", clock, true);
    EXPECT_EQ(view.latest, std::string("Latest test: ") + when + ", 5 minutes");
    EXPECT_EQ(stress_test_panel({hot, result}, "", 0, std::nullopt, 8, "SSE2", LocalClock{}, true).latest, "Latest test: 5 minutes");
    ASSERT_EQ(view.tiles.size(), 4u);
    EXPECT_EQ(view.tiles[0], (BenchTile{"1,234", "ERRORS", "16 threads, AVX2 and FMA", "unstable"}));
    EXPECT_EQ(view.tiles[1], (BenchTile{"", "HIGHEST TEMPERATURE", "", "needs the driver"}));
    EXPECT_EQ(view.tiles[2], (BenchTile{"", "CLOCK UNDER LOAD", "", "not read"}));
    // A copy without the sensor modules would read nothing with the driver either.
    const BenchView without = stress_test_panel({hot, result}, "", 0, std::nullopt, 8, "SSE2", clock, false);
    EXPECT_EQ(without.tiles[1], (BenchTile{"", "HIGHEST TEMPERATURE", "", "not read"}));
    EXPECT_EQ(without.tiles[3], (BenchTile{"", "MOST POWER", "", "not read"}));
    ASSERT_EQ(view.notes.size(), 1u);
    EXPECT_TRUE(view.notes[0].text.starts_with("1,234 wrong answers in 5 minutes."));
    ASSERT_EQ(view.history.size(), 1u);
    EXPECT_EQ(view.history[0], (BenchHistoryRow{"2 minutes, 0 errors, 90 °C at most", when}));

    const BenchView hot_view = stress_test_panel({hot}, "", 0, std::nullopt, 8, "SSE2", clock, true);
    EXPECT_EQ(hot_view.tiles[2], (BenchTile{"4.80", "CLOCK UNDER LOAD", "", "GHz, lowest 3.90"}));
    ASSERT_EQ(hot_view.notes.size(), 2u);
    EXPECT_EQ(hot_view.notes[0].text, "It reached 90 °C. That is hot: check that the cooler sits firmly and its fan spins.");
    EXPECT_EQ(hot_view.notes[1].text,
              "The clock fell from 4.80 GHz to 4.00 GHz as it warmed: the processor slowed itself to stay cool. Better "
              "cooling would keep it faster.");
    const struct {
        double seconds;
        float temp;
        uint32_t last;
        size_t notes;
    } cases[] = {{119, 90.0f, 4000, 1}, {120, 89.9f, 4000, 1}, {300, 89.9f, 3600, 0}};
    for (const auto& c : cases) {
        StressResult r = hot;
        r.seconds = c.seconds;
        r.temp = c.temp;
        r.clock_first = c.last == 3600 ? 4000 : 4800;
        r.clock_last = c.last;
        EXPECT_EQ(stress_test_panel({r}, "", 0, std::nullopt, 8, "SSE2", clock, true).notes.size(), c.notes) << c.seconds;
    }
}

TEST(TestPanels, BuiltFromSeededFiles) {
    ScratchFolder folder;
    const LocalClock clock = fixed_clock();
    ASSERT_TRUE(write_file_atomically(folder.file("memorytests.txt"),
                                      "1 read=25400000000 write=20100000000 threads=8\nnot a line\n"
                                      "2 read=38200000000 write=30000000000 copy=15000000000 threads=8 peak=51200000000 "
                                      "kind=DDR4 mts=3200 channels=2\n"));
    ASSERT_TRUE(write_file_atomically(folder.file("drivetests.txt"), "1 volume=C: model=Disk_A r=1,2,3,4 w=-\r\n"));
    ASSERT_TRUE(write_file_atomically(folder.file("stresstests.txt"),
                                      "1 seconds=60 planned=60 threads=8 errors=0 kind=SSE2\n"
                                      "2 seconds=90 planned=300 threads=8 errors=3 kind=SSE2 temp=91.0\n"));
    const BenchView memory =
        memory_test_panel(read_memory_results(folder.file("memorytests.txt")), "", std::nullopt, nullptr, {}, clock);
    EXPECT_EQ(memory.tiles[0].note, "75% of the most");
    EXPECT_EQ(memory.history, (std::vector<BenchHistoryRow>{{"Read 25.4, write 20.1, copy - GB/s", when}}));
    const BenchView drive =
        drive_test_panel(read_drive_results(folder.file("drivetests.txt")), "", std::nullopt, std::nullopt, nullptr, clock);
    EXPECT_EQ(drive.latest, std::string("Latest test: ") + when + ", C: Disk A");
    EXPECT_TRUE(drive.history.empty());
    const BenchView stress =
        stress_test_panel(parse_stress_log(folder.file("stresstests.txt")), "", 0, std::nullopt, 8, "SSE2", clock, true);
    EXPECT_EQ(stress.latest, std::string("Latest test: ") + when + ", 1 minute");
    EXPECT_EQ(stress.tiles[1], (BenchTile{"91", "HIGHEST TEMPERATURE", "", "°C"}));
    EXPECT_EQ(stress.notes.size(), 2u);
    EXPECT_EQ(stress.history, (std::vector<BenchHistoryRow>{{"1 minute, 0 errors", when}}));
}
