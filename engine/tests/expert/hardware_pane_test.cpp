/*
 * Pins down what build_hardware_pane returns for each sub-tab of the hardware pane, plus the free
 * helpers cores_summary, step_speed_text and counted_span_text that shape its text. Each test
 * fills a HardwarePaneInput, names a tab, and checks the ExpertTable that comes back: its chosen
 * tab, rows, tones, summary and empty-state text. Borrowed lists (cores, disks, GPU detail, speed
 * result) are passed as pointers, and a null pointer means the figures are not read yet. The
 * speed-test cases trace byte counts, seconds and samples through to the rates and spans shown.
 */
#include "expert/hardware_pane.h"

#include <gtest/gtest.h>

namespace {

// Builds one logical core with a fixed 3200 MHz clock and 50% busy, so each case varies only the
// parked state, the allowed speed and the driver share.
LogicalCoreFigures core(const char* name, uint8_t parked, std::optional<float> allowed, float dpc = 0) {
    LogicalCoreFigures c;
    c.name = name;
    c.clock_mhz = 3200;
    c.busy = 0.5f;
    c.parked = parked;
    c.speed_allowed = allowed;
    c.dpc = dpc;
    return c;
}

TEST(HardwarePane, TabChoiceAndSensors) {
    HardwarePaneInput input;
    input.driver_lines = {{"Driver", "running"}, {"Processor module", "reading"}};
    input.sensor_rows = {{"CPU", "Package", "51 °C", "40 °C", "45 °C", "60 °C", "Chip"}};
    // "Speed test" is asked for, but speed_tab is not set, so the choice falls back to tab 0
    // (Sensors) rather than failing.
    ExpertTable t = build_hardware_pane(input, "Speed test");  // not offered: Sensors
    EXPECT_EQ(t.title, "Honest numbers");
    EXPECT_EQ(t.sub_tabs.size(), 6u);
    EXPECT_EQ(t.sub_tab, 0u);
    // Each driver line becomes "label: value." and the lines are joined with a space in their
    // given order.
    EXPECT_EQ(t.summary, "Driver: running. Processor module: reading.");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].cells.size(), 7u);
    EXPECT_FALSE(t.filtered);

    input.speed_tab = true;
    t = build_hardware_pane(input, "Speed test");
    // With speed_tab set, the same name now picks index 6, and with no result the empty text
    // depends on whether a run is going.
    EXPECT_EQ(t.sub_tab, 6u);
    EXPECT_EQ(t.empty_text, "No test since Varnoke started.");
    input.speed_running = true;
    EXPECT_EQ(build_hardware_pane(input, "Speed test").empty_text, "The test is running. Its figures come when it ends.");
}

TEST(HardwarePane, CoresTonesAndSummary) {
    HardwarePaneInput input;
    // With input.cores still null the pane shows that it is still reading the counters, not an
    // empty table.
    EXPECT_EQ(build_hardware_pane(input, "Cores").empty_text, "Reading the processor counters.");
    const std::vector<LogicalCoreFigures> cores = {core("0,0", 0, 1.0f), core("0,1", 1, 0.99f), core("0,2", 1, 1.0f),
                                                   core("0,3", 2, std::nullopt)};
    input.cores = &cores;
    const ExpertTable t = build_hardware_pane(input, "Cores");
    ASSERT_EQ(t.rows.size(), 4u);
    // The cells are name, clock, busy, parked state, allowed speed, driver share and a blank last
    // cell; busy 0.5 reads "50%" and allowed 1.0 reads "100%".
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"0,0", "3200 MHz", "50%", "Awake", "100%", "0%", ""}));
    EXPECT_EQ(t.rows[1].tone, 2);  // held back wins over parked
    // A parked core at full allowed speed gets tone 3, while the held-back core above gets tone 2.
    EXPECT_EQ(t.rows[2].tone, 3);
    // A parked value of 2 with no allowed speed leaves the state cell blank and the row at tone 0.
    EXPECT_EQ(t.rows[3].cells[3], "");
    EXPECT_EQ(t.rows[3].tone, 0);

    struct Case {
        std::vector<LogicalCoreFigures> cores;
        const char* summary;
    };
    // In the third case the driver shares 0 and 0.1 average 0.05, shown as "5.0%" and flagged; in
    // the last, two shares of 0.04 (4%) add no driver sentence. "As little as" takes the lowest
    // allowed speed among the held-back cores, 60% here.
    const Case cases[] = {
        {{core("0,0", 0, 1.0f)}, "No core is parked. None is held back."},
        {{core("0,0", 1, 1.0f), core("0,1", 0, 0.5f)},
         "Core 0,0 is parked (asleep to save power). One is held back to as little as 50% of top speed (heat, power or "
         "a power plan)."},
        {{core("0,0", 1, 0.8f), core("0,1", 1, 0.6f, 0.1f)},
         "2 cores are parked (asleep to save power). 2 are held back to as little as 60% of top speed (heat, power or "
         "a power plan). Drivers take 5.0% of the processor: worth a look."},
        {{core("0,0", 0, 1.0f, 0.04f), core("0,1", 0, 1.0f, 0.04f)}, "No core is parked. None is held back."},
    };
    for (const Case& c : cases) EXPECT_EQ(cores_summary(c.cores), c.summary);
}

TEST(HardwarePane, MemoryDisksAndGpu) {
    HardwarePaneInput input;
    input.system = OwnSystem::Linux;
    ExpertTable t = build_hardware_pane(input, "Memory");
    // Before any memory rows arrive, the Memory tab shows one "Reading" fact whose wording names
    // Windows only on Windows.
    EXPECT_EQ(t.facts, (std::vector<ExpertFact>{{"Reading", "Asking the system.", 0}}));
    input.system = OwnSystem::Windows;
    t = build_hardware_pane(input, "Memory");
    EXPECT_EQ(t.facts, (std::vector<ExpertFact>{{"Reading", "Asking Windows.", 0}}));
    input.memory_rows = std::vector<MemoryBreakdownRow>{{"In use", "8.0 GB", "Programs and Windows."}};
    t = build_hardware_pane(input, "Memory");
    // A breakdown row becomes a fact whose value is the figure and its note on two lines; the
    // Memory tab uses facts, so it has no columns.
    EXPECT_EQ(t.facts[0].value, "8.0 GB\nPrograms and Windows.");
    EXPECT_TRUE(t.columns.empty());

    // The fourth figure, 0.2 s, is the slow read time that earns this row tone 2 (see disk_verdict
    // in the ports tests).
    const std::vector<DiskFigures> disks = {{"0 C:", 1, 2, 0.2, 0, 0, 0.5f}};
    input.disks = &disks;
    t = build_hardware_pane(input, "Disks");
    EXPECT_EQ(t.title, "Honest numbers");
    EXPECT_EQ(t.sub_tab, 3u);
    EXPECT_EQ(t.sub_tabs.size(), 6u);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].tone, 2);

    // Without the lists: still to come, unless the sample says the PC has no GPU engine.
    struct GpuWait {
        std::optional<bool> gpu_valid;  // none: no sample yet
        const char* empty_text;
    };
    // A null snapshot and a snapshot with a GPU both keep the "still reading" text; only a sample
    // that reports no GPU changes it, and both GPU tabs follow the same rule.
    for (const GpuWait& c : {GpuWait{std::nullopt, "Reading the graphics processor."},
                             GpuWait{true, "Reading the graphics processor."},
                             GpuWait{false, "No graphics processor reports its engines."}}) {
        Snapshot sample;
        sample.gpu_valid = c.gpu_valid.value_or(false);
        input.snapshot = c.gpu_valid ? &sample : nullptr;
        for (const char* tab : {"GPU engines", "GPU programs"})
            EXPECT_EQ(build_hardware_pane(input, tab).empty_text, c.empty_text) << tab;
    }
    input.snapshot = nullptr;
    GpuDetail gpu;
    gpu.engines = {{"Card", "3D", 0.5f}, {"Card", "Copy", 0.0004f}};
    // One program on pid 4 using 1 MiB, with a 50% 3D engine and a near-zero Copy engine.
    gpu.programs = {{{"Card"}, {{"3D", 0.5f}, {"Copy", 0.0004f}}, 1 << 20, 0, 4}};
    gpu.refused = 3;
    input.gpu = &gpu;
    t = build_hardware_pane(input, "GPU engines");
    // The Copy engine's 0.0004 rounds to "0%" and is given tone 3.
    EXPECT_EQ(t.rows[1].cells[2], "0%");
    EXPECT_EQ(t.rows[1].tone, 3);
    // The refused count is reported in each GPU tab's summary, with wording that differs between
    // the two tabs.
    EXPECT_EQ(t.summary, "3 processes are hidden by Windows and not counted.");
    t = build_hardware_pane(input, "GPU programs");
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].cells[0], "System");  // id 4, not in the sample
    // The Copy engine at 0.0004 is left out of the engines cell, leaving only "3D 50%".
    EXPECT_EQ(t.rows[0].cells[3], "3D 50%");
    EXPECT_EQ(t.summary, "Windows hides 3 processes from Varnoke without administrator rights.");
}

}  // namespace

namespace {

TEST(HardwarePane, SpeedTestStepsTotalsAndSummary) {
    SpeedRun run;
    run.download.workers.resize(2);
    run.download.workers[0].bytes = 25'000'000;
    run.download.workers[0].last_data_s = 10;
    run.download.workers[0].request_count = 4;
    run.download.workers[0].largest_request = 8'000'000;
    run.download.workers[1].bytes = 0;
    run.download.workers[1].error = "connection reset";
    run.download.workers[1].request_count = 1;
    run.download.samples = {{0.5, 1'000'000}, {10, 25'000'000}};
    run.download.has_finish = true;
    run.download.finish_s = 8;
    run.download.budget_used_up = true;
    run.upload.workers.resize(1);
    run.upload.workers[0].bytes = 2'000'000'000;
    run.upload.workers[0].last_data_s = 4;
    run.delays = {12.0, 14.5, 13.0};
    run.places = {"Paris", "London"};
    run.download_service = "fast";
    run.upload_service = "fast";

    HardwarePaneInput input;
    input.speed_tab = true;
    input.speed_result = &run;
    const ExpertTable t = build_hardware_pane(input, "Speed test");
    ASSERT_EQ(t.rows.size(), 4u);  // the upload has no sample, so no total row
    EXPECT_EQ(t.rows[0], (ExpertTableRow{{"Download", "1", "25000000", "10.00", "4", "8000000", "20 Mbps", "Time or cap"},
                                         "",
                                         0}));
    EXPECT_EQ(t.rows[1].cells[6], "");  // no positive seconds
    EXPECT_EQ(t.rows[1].cells[7], "connection reset");
    EXPECT_EQ(t.rows[2].cells[1], "All");
    EXPECT_EQ(t.rows[2].cells[2], "25000000");
    // The total row sums across workers: 25,000,000 + 0 bytes and 4 + 1 requests.
    EXPECT_EQ(t.rows[2].cells[4], "5");
    // The counted span ends at finish_s (8) instead of the last sample (10), and budget_used_up
    // adds "cap reached".
    EXPECT_EQ(t.rows[2].cells[7], "Counted from 1.00 to 8.00 s, cap reached");
    EXPECT_EQ(t.rows[2].tone, 1);
    EXPECT_EQ(t.rows[3].cells[6], "4.00 Gbps");
    // The delays 12.0, 14.5 and 13.0 give a median of 13.0; the jitter of 2.0 equals the mean of
    // the successive gaps, 2.5 and 1.5.
    EXPECT_EQ(t.summary,
              "Delay samples, ms: 12.0, 14.5, 13.0. Median 13.0 ms. Jitter 2.0 ms. Used 1.9 GB in all. Download from "
              "fast.com's servers in Paris and London; upload to fast.com's servers in Paris and London; the delay with "
              "fast.com's servers in Paris and London.");

    run.delays.clear();
    run.download_service = "fsn1";
    run.upload_service.reset();
    run.stopped = true;
    // With the delays cleared, the list reads "none" and the median and jitter sentences are
    // dropped. With no upload service, the upload and delay parts name another host, and stopped
    // adds the final sentence.
    EXPECT_EQ(build_hardware_pane(input, "Speed test").summary,
              "Delay samples, ms: none. Used 1.9 GB in all. Download from fsn1-speed.hetzner.com; upload to "
              "speed.cloudflare.com; the delay with speed.cloudflare.com. Stopped before the end.");
}

TEST(HardwarePane, SpeedAndCountedSpanTexts) {
    // A negative rate clamps to 0. Below 9.95 million bits a second there is one decimal; from
    // there up, rounding to whole Mbps; from 999.5 million up, Gbps with two decimals.
    const std::pair<double, const char*> speeds[] = {{-5, "0.0 Mbps"},        {9'940'000, "9.9 Mbps"},
                                                     {9'950'000, "10 Mbps"},  {999'400'000, "999 Mbps"},
                                                     {999'500'000, "1.00 Gbps"}};
    for (const auto& [bits, text] : speeds) EXPECT_EQ(step_speed_text(bits), text) << bits;

    struct Case {
        std::vector<PhaseSample> samples;
        double finish;  // 0: none
        const char* text;
    };
    // Samples at or before 0 s, or with 0 bytes, leave nothing to count. A finish is used as the
    // span's end only when it comes before the last sample and leaves room after the start;
    // otherwise the last sample's time is the end.
    const Case cases[] = {
        {{}, 0, "Not counted"},
        {{{5, 0}}, 0, "Not counted"},
        {{{0, 100}}, 0, "Not counted"},
        {{{1, 100}}, 0, "Counted from 0.50 to 1.00 s"},
        {{{10, 100}}, 8, "Counted from 1.00 to 8.00 s"},
        {{{10, 100}}, 12, "Counted from 1.00 to 10.00 s"},  // the stop came after the last sample
        {{{10, 100}}, 0.9, "Counted from 1.00 to 10.00 s"},  // too short once its start is taken off
        {{{10, 100}}, 1, "Counted from 0.50 to 1.00 s"},
    };
    for (const Case& c : cases) {
        PhaseResult phase;
        phase.samples = c.samples;
        phase.has_finish = c.finish > 0;
        phase.finish_s = c.finish;
        EXPECT_EQ(counted_span_text(phase), c.text) << c.finish;
    }
}

}  // namespace
