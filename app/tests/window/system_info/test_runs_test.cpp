/*
 * Drives the speed, memory, drive and stress test runs through their free functions, with a Bench
 * that swaps in a test-moved clock, a fixed unix time, a thread starter and a post queue. Most
 * tests keep workers unrun: the test feeds each outcome to the apply functions with the generation
 * or run id taken at start, then checks state, notices, kept files and built panels. The checks
 * cover stale messages being ignored, one run at a time, and a start during a stop waiting for the
 * old outcome. The last two tests start real threads, and run_until drains what they post, in
 * order, as the UI thread would.
 */
#include "window/system_info/test_runs.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "benchmarks/speedtest_wording.h"
#include "scratch_folder.h"

namespace {

// The runs with a scratch data folder, a clock the test moves and a queue standing for the UI
// thread. Workers are either kept unrun (the test posts their outcomes itself) or real threads.
class Bench {
public:
    // The hooks and tuning are set after make_test_runs, so they replace whatever it built;
    // tuning.drive.folder lies inside the scratch folder and is created here because later tests
    // expect it to exist and to end empty.
    explicit Bench(bool real_threads = false) {
        runs = make_test_runs(folder.path());
        // Captures this, so moving bench.now moves the clock the runs read; e.g. setting 100.8
        // after 100.3 makes the runs see 0.5 s pass.
        runs.monotonic = [this] { return now; };
        runs.unix_now = [] { return uint64_t{1'700'000'000}; };
        // Refusal returns an Error and records no name, so started lists only accepted threads;
        // without real_threads a default NamedThread is returned and the body never runs.
        runs.start_thread = [this, real_threads](std::string name, std::function<void()> body) -> Result<NamedThread> {
            if (refuse) return Error{"The thread could not start.", 8};
            started.push_back(name);
            if (real_threads) return start_named_thread(std::move(name), default_thread_stack, std::move(body));
            return NamedThread();
        };
        // Locked because real worker threads post from their own threads; notify_one wakes a
        // run_until that waits for an empty queue to fill.
        runs.post = [this](std::function<void(TestRuns&)> step) {
            std::lock_guard hold(lock);
            queue.push_back(std::move(step));
            wake.notify_one();
            return true;
        };
        runs.tuning.memory = {8192, 0.05};
        runs.tuning.drive = {folder.file("drive"), 8 * 1'048'576, 0.05, uint64_t{4'000'000'000}, {}};
        runs.tuning.stress_seconds = {0.6, 300, 600, 1800};
        std::filesystem::create_directories(fs_path(runs.tuning.drive.folder));
    }
    // end_test_runs runs on every Bench, so no test has to end its runs itself; the last test
    // shows it leaves bench_thread unjoinable.
    ~Bench() { end_test_runs(runs); }

    // Runs what the workers posted, in order, until done holds (a generous bound, never a timing).
    bool run_until(const std::function<bool()>& done) {
        // The deadline only stops a hung test; a false return fails the test's ASSERT instead of
        // blocking forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            std::unique_lock hold(lock);
            // The predicate form rechecks the queue after a spurious wake-up and returns false
            // only when the deadline passes with the queue still empty.
            if (!wake.wait_until(hold, deadline, [&] { return !queue.empty(); })) return false;
            std::function<void(TestRuns&)> step = std::move(queue.front());
            queue.pop_front();
            // The lock is dropped before the step runs, so a worker can post while the step runs,
            // including one the step itself starts.
            hold.unlock();
            step(runs);
        }
        return true;
    }

    ScratchFolder folder;
    TestRuns runs;
    double now = 100;
    bool refuse = false;
    std::vector<std::string> started;  // the names of the threads started

private:
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void(TestRuns&)>> queue;
};

// One drive whose volumes are the given names, each with zeroed sizes; tests use it to offer one
// or two volumes.
std::shared_ptr<const HardwareInfo> drives_inventory(std::vector<std::string> volumes) {
    auto info = std::make_shared<HardwareInfo>();
    DriveInfo drive;
    drive.model = "Test SSD";
    for (const std::string& volume : volumes) drive.volumes.push_back({volume, 0, 0});
    info->drives.push_back(drive);
    return info;
}

LocalClock no_clock() { return {}; }

// Counts newline bytes; every check expects one line per kept result.
size_t file_lines(const std::string& path) {
    const std::string text = read_bytes(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Samples are taken in phases other than 0, only for a non-zero rate, and only 0.95 s or more
// after the last kept sample: 100.3 is kept, 100.8 (0.5 s later) and 101.2499 (0.9499 s) are
// dropped, and 101.25 (0.95 s) is kept. A new phase clears them, so 101.6 starts a fresh list.
TEST(TestRunsSpeed, LiveSamplesAreThinnedAndEmptiedByANewPhase) {
    struct Step {
        double at;
        SpeedPhase phase;
        double value;
        std::vector<double> live;
    };
    const Step steps[] = {
        {100.0, 0, 12.0, {}},             // the delay adds no sample
        {100.2, 1, 0.0, {}},              // nor does a rate of 0
        {100.3, 1, 5e6, {5e6}},
        {100.8, 1, 6e6, {5e6}},           // 0.5 s later: too soon
        {101.2499, 1, 7e6, {5e6}},        // just short of 0.95 s
        {101.25, 1, 8e6, {5e6, 8e6}},     // 0.95 s counts
        {101.5, 2, 0.0, {}},              // the upload empties the samples
        {101.6, 2, 2e6, {2e6}},
    };
    Bench bench;
    speed_start_clicked(bench.runs);
    const uint64_t generation = bench.runs.speed.generation;
    for (const Step& step : steps) {
        bench.now = step.at;
        // Only the rate and the phase vary between steps; the middle two fields stay fixed.
        apply_speed_progress(bench.runs, generation, {step.value, 1000, 0.5f, step.phase});
        EXPECT_EQ(bench.runs.speed.live, step.live) << step.at;
    }
    EXPECT_EQ(build_speed_test_panel(bench.runs, no_clock()).phase_text, "Measuring the upload");
}

// The expected values imply that each speed is scaled against the largest, with 0 at 0.05 and the
// largest at 0.95, a NaN counted as 0, and the result resampled linearly to 60 points. For {10, 5,
// 10}, point 30 sits 1/59 of the way from 5 to 10, so 5 + 5/59 maps to 0.5 + 0.45/59. Fewer than
// two speeds, or a largest speed of 0, gives nullopt.
TEST(TestRunsSpeed, CurvePointsSpanTheHeightAndNeedTwoSpeeds) {
    struct Case {
        std::vector<double> speeds;
        std::optional<std::array<float, 3>> first_middle_last;  // points 0, 30 and 59
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {{}, std::nullopt},
        {{5e6}, std::nullopt},
        {{0, 0}, std::nullopt},
        {{nan, nan}, std::nullopt},
        {{0, 10}, {{0.05f, 0.05f + 0.9f * 30 / 59, 0.95f}}},
        {{10, 5, 10}, {{0.95f, 0.5f + 0.45f / 59, 0.95f}}},
        {{nan, 4}, {{0.05f, 0.05f + 0.9f * 30 / 59, 0.95f}}},
    };
    for (const Case& c : cases) {
        const std::optional<std::vector<float>> points = speed_curve_points(c.speeds);
        ASSERT_EQ(points.has_value(), c.first_middle_last.has_value()) << c.speeds.size();
        if (!points) continue;
        ASSERT_EQ(points->size(), 60u);
        EXPECT_NEAR((*points)[0], (*c.first_middle_last)[0], 1e-5);
        EXPECT_NEAR((*points)[30], (*c.first_middle_last)[1], 1e-5);
        EXPECT_NEAR((*points)[59], (*c.first_middle_last)[2], 1e-5);
    }
}

// A progress with the next generation and a result with the previous one are both dropped. Once
// the run ends, a further outcome with the right generation leaves the notice as it was.
TEST(TestRunsSpeed, MessagesOfAnotherGenerationOrOfAnEndedRunChangeNothing) {
    Bench bench;
    speed_start_clicked(bench.runs);
    // The second press comes while the first run holds the Running state, so no second thread is
    // started.
    speed_start_clicked(bench.runs);  // a second press starts nothing
    ASSERT_EQ(bench.started, std::vector<std::string>{"speed-test"});
    const uint64_t generation = bench.runs.speed.generation;

    apply_speed_progress(bench.runs, generation + 1, {5e6, 1, 0.5f, 1});
    apply_speed_result(bench.runs, generation - 1, SpeedFailure{"old.example", "gone"});
    EXPECT_EQ(bench.runs.speed.state, TestRunState::Running);
    EXPECT_TRUE(bench.runs.speed.live.empty());

    apply_speed_result(bench.runs, generation, SpeedFailure{"speed.example", "The server name could not be resolved"});
    EXPECT_EQ(bench.runs.speed.state, TestRunState::Idle);
    EXPECT_EQ(bench.runs.speed.notice,
              speed_error_sentence("speed.example", "The server name could not be resolved"));
    apply_speed_result(bench.runs, generation, SpeedRun{});  // a second outcome of the ended run
    EXPECT_EQ(bench.runs.speed.notice,
              speed_error_sentence("speed.example", "The server name could not be resolved"));
}

// An empty SpeedRun still sets a notice and latest_figures, yet it writes no results file and the
// panel reports no result.
TEST(TestRunsSpeed, ARunWithoutFiguresKeepsNothingYetBecomesTheLatest) {
    Bench bench;
    speed_start_clicked(bench.runs);
    apply_speed_result(bench.runs, bench.runs.speed.generation, SpeedRun{});
    EXPECT_FALSE(bench.runs.speed.notice.empty());
    EXPECT_TRUE(bench.runs.speed.latest_figures.has_value());
    EXPECT_FALSE(std::filesystem::exists(fs_path(speed_results_path(bench.runs))));
    EXPECT_FALSE(build_speed_test_panel(bench.runs, no_clock()).has_result);
}

// Stop raises the copied stop flag and shows the run as stopped at once. Starts pressed before the
// old worker's outcome arrives start no thread. That outcome then launches one new run with a
// fresh generation and clears the summary.
TEST(TestRunsSpeed, StartAfterStopWaitsForTheOldRunsOutcome) {
    Bench bench;
    speed_start_clicked(bench.runs);
    const uint64_t first = bench.runs.speed.generation;
    const StopFlag stop = bench.runs.speed.stop;
    apply_speed_progress(bench.runs, first, {5e6, 1, 0.5f, 1});
    speed_stop_clicked(bench.runs);

    EXPECT_TRUE(stop->load());
    SpeedPanel panel = build_speed_test_panel(bench.runs, no_clock());
    EXPECT_FALSE(panel.test_running);
    EXPECT_EQ(panel.latest_summary, "Stopped. Nothing was kept.");

    speed_start_clicked(bench.runs);
    speed_start_clicked(bench.runs);
    EXPECT_EQ(bench.started.size(), 1u);
    EXPECT_EQ(build_speed_test_panel(bench.runs, no_clock()).latest_summary, "Stopped. Nothing was kept.");

    SpeedRun stopped;
    stopped.stopped = true;
    // The old generation's outcome is what releases the waiting start; bench.started grows from 1
    // to 2 here.
    apply_speed_result(bench.runs, first, stopped);
    EXPECT_EQ(bench.started.size(), 2u);
    EXPECT_NE(bench.runs.speed.generation, first);
    panel = build_speed_test_panel(bench.runs, no_clock());
    EXPECT_TRUE(panel.test_running);
    EXPECT_EQ(panel.latest_summary, "");
    EXPECT_FALSE(std::filesystem::exists(fs_path(speed_results_path(bench.runs))));
}

// When start_thread refuses, the state goes back to Idle and the refusal sentence becomes the
// notice.
TEST(TestRunsSpeed, AThreadThatCannotStartLeavesTheTestIdle) {
    Bench bench;
    bench.refuse = true;
    speed_start_clicked(bench.runs);
    EXPECT_EQ(bench.runs.speed.state, TestRunState::Idle);
    EXPECT_EQ(bench.runs.speed.notice, "Varnoke could not start the test.");
}

// Memory, drive and stress share one slot, so a start while any of them runs starts no thread.
// "cpu" is not a bench kind and starts nothing. A refused thread still shows its sentence on the
// memory panel.
TEST(TestRunsBench, StartsAreRefusedWhileAnotherRunsAndRunIdsAreSpent) {
    struct Case {
        const char* running;  // started first; nullptr for none
        const char* start;
        bool refuse;
        std::vector<std::string> threads;
        std::string notice;  // of the second start's panel
    };
    const Case cases[] = {
        {nullptr, "memory", false, {"memory-test-run"}, ""},
        {nullptr, "stress", false, {"stress-test-run"}, ""},
        {nullptr, "drive", false, {"drive-test-run"}, ""},
        {nullptr, "cpu", false, {}, ""},
        {nullptr, "memory", true, {}, "Varnoke could not start the test."},
        {"stress", "memory", false, {"stress-test-run"}, ""},
        {"memory", "drive", false, {"memory-test-run"}, ""},
        {"drive", "drive", false, {"drive-test-run"}, ""},
    };
    for (const Case& c : cases) {
        Bench bench;
        set_test_inventory(bench.runs, drives_inventory({"C:"}));
        if (c.running) test_start_clicked(bench.runs, c.running);
        bench.refuse = c.refuse;
        const uint64_t ids = bench.runs.runs;
        test_start_clicked(bench.runs, c.start);
        EXPECT_EQ(bench.started, c.threads) << c.start;
        // A run id is spent on any start of a bench kind while none runs, even when the thread is
        // refused: the refused memory case still expects ids + 1.
        EXPECT_EQ(bench.runs.runs, ids + (c.running || !bench_kind(c.start) ? 0 : 1)) << c.start;
        EXPECT_EQ(build_test_panels(bench.runs, no_clock()).memory_test.notice, c.notice) << c.start;
        // Nothing is stopping here, so no start is left waiting.
        EXPECT_FALSE(bench.runs.bench_waiting.has_value()) << c.start;
    }
}

// Drive index 1 picks "D:", while 2 and -1 fall outside two volumes and leave nullopt. Stress
// index 3 sets the length, while 4 and any choice during a stress run leave 0. Memory takes no
// option. The stress panel's selected always mirrors length_choice.
TEST(TestRunsBench, OptionsAreTakenOnlyWhenOffered) {
    struct Case {
        const char* kind;
        int32_t index;
        bool stress_running;
        std::optional<std::string> drive;
        uint32_t length;
    };
    const Case cases[] = {
        {"drive", 1, false, "D:", 0}, {"drive", 2, false, std::nullopt, 0}, {"drive", -1, false, std::nullopt, 0},
        {"stress", 3, false, std::nullopt, 3}, {"stress", 4, false, std::nullopt, 0}, {"stress", 2, true, std::nullopt, 0},
        {"memory", 1, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Bench bench;
        set_test_inventory(bench.runs, drives_inventory({"C:", "D:"}));
        if (c.stress_running) test_start_clicked(bench.runs, "stress");
        test_option_chosen(bench.runs, c.kind, c.index);
        EXPECT_EQ(bench.runs.drive.chosen, c.drive) << c.kind << c.index;
        EXPECT_EQ(bench.runs.stress.length_choice, c.length) << c.kind << c.index;
        EXPECT_EQ(build_test_panels(bench.runs, no_clock()).stress_test.selected, static_cast<int32_t>(c.length));
    }
}

// With no inventory, a drive start leaves a notice and no thread. After "D:" leaves the inventory
// the choice is forgotten and the panel shows index 0, so the start tests "C:".
TEST(TestRunsBench, ADriveThatLeftTheInventoryIsForgottenSoStartTestsTheOneShown) {
    Bench bench;
    test_start_clicked(bench.runs, "drive");
    EXPECT_EQ(bench.runs.drive.notice, "Varnoke found no drive to test.");
    EXPECT_TRUE(bench.started.empty());

    set_test_inventory(bench.runs, drives_inventory({"C:", "D:"}));
    test_option_chosen(bench.runs, "drive", 1);
    EXPECT_EQ(build_test_panels(bench.runs, no_clock()).drive_test.selected, 1);

    set_test_inventory(bench.runs, drives_inventory({"C:"}));
    EXPECT_EQ(build_test_panels(bench.runs, no_clock()).drive_test.selected, 0);
    test_start_clicked(bench.runs, "drive");
    ASSERT_EQ(bench.started, std::vector<std::string>{"drive-test-run"});
    EXPECT_EQ(bench.runs.drive.progress.volume, "C:");
}

TEST(TestRunsBench, AStartDuringAStopRunsOnceTheStoppedWorkerHasEnded) {
    struct Case {
        const char* stopped;
        const char* next;
        std::string stop_notice;
    };
    const Case cases[] = {
        {"memory", "drive", "Stopped. Nothing was kept."},
        {"drive", "drive", "Stopped. The test file is gone; nothing was kept."},
        {"drive", "stress", "Stopped. The test file is gone; nothing was kept."},
    };
    for (const Case& c : cases) {
        Bench bench;
        set_test_inventory(bench.runs, drives_inventory({"C:"}));
        test_start_clicked(bench.runs, c.stopped);
        // The start just spent one id, so the run's id is one below the counter.
        const uint64_t first = bench.runs.runs - 1;
        test_stop_clicked(bench.runs, c.stopped);
        TestPanels panels = build_test_panels(bench.runs, no_clock());
        // Only "memory" maps to the memory panel here; both other stopped kinds show on the drive
        // panel.
        const BenchView& view = bench_kind(c.stopped) == BenchKind::Memory ? panels.memory_test : panels.drive_test;
        EXPECT_FALSE(view.running);
        EXPECT_EQ(view.notice, c.stop_notice);

        test_start_clicked(bench.runs, c.next);
        test_start_clicked(bench.runs, c.next);
        EXPECT_EQ(bench.started.size(), 1u) << c.next;
        // The old worker's Stopped outcome is what starts the queued run, whatever kind it is.
        if (bench_kind(c.stopped) == BenchKind::Memory)
            apply_memory_result(bench.runs, first, {MemoryTestEnd::Stopped, {}});
        else
            apply_drive_result(bench.runs, first, {DriveTestEnd::Stopped, {}, {}, ""});
        ASSERT_EQ(bench.started.size(), 2u) << c.next;
        EXPECT_EQ(bench.started[1], std::string(c.next) + "-test-run");
        panels = build_test_panels(bench.runs, no_clock());
        const BenchView& next = bench_kind(c.next) == BenchKind::Drive    ? panels.drive_test
                                : bench_kind(c.next) == BenchKind::Stress ? panels.stress_test
                                                                          : panels.memory_test;
        EXPECT_TRUE(next.running) << c.next;
        EXPECT_EQ(next.notice, "");
    }
}

// Progress tagged run + 1 is ignored. After Stop the flag is raised, but the panel keeps showing
// running and a memory start is refused until the result arrives. The result keeps the clock high
// of 3500 followed at now = 110, and writes one line.
TEST(TestRunsBench, AStoppedStressTestReportsWhatItMeasured) {
    Bench bench;
    test_option_chosen(bench.runs, "stress", 1);
    test_start_clicked(bench.runs, "stress");
    const uint64_t run = bench.runs.stress.run;
    const StopFlag stop = bench.runs.stress.stop;
    bench.now = 110;
    follow_stress_hardware(bench.runs, std::nullopt, 3500, std::nullopt);
    apply_stress_progress(bench.runs, {75.2, 0, run});
    apply_stress_progress(bench.runs, {76.0, 3, run + 1});  // another run's report

    test_stop_clicked(bench.runs, "stress");
    EXPECT_TRUE(stop->load());
    EXPECT_TRUE(build_test_panels(bench.runs, no_clock()).stress_test.running);
    test_start_clicked(bench.runs, "memory");
    EXPECT_EQ(bench.started.size(), 1u);

    apply_stress_result(bench.runs, {run, 75.4, 0, 8, 300});
    EXPECT_EQ(bench.runs.stress.notice, "Stopped after 1 minute; the result covers that.");
    ASSERT_EQ(bench.runs.stress.results.size(), 1u);
    EXPECT_EQ(bench.runs.stress.results[0].clock_high, 3500u);
    EXPECT_EQ(file_lines(stress_results_path(bench.runs)), 1u);
}

// data_folder names a plain file, so no results file can be made inside it. The result still
// shows, 25e9 shows as "25.0", and the notice starts with the fixed prefix and ends with a period.
TEST(TestRunsBench, AResultThatCannotBeWrittenIsShownAsTheLatest) {
    Bench bench;
    write_bytes(bench.folder.file("plain file"), "x");
    bench.runs.data_folder = bench.folder.file("plain file");
    test_start_clicked(bench.runs, "memory");
    apply_memory_result(bench.runs, bench.runs.memory.run, {MemoryTestEnd::Done, {25e9, 20e9, 15e9, 4}});
    const BenchView view = build_test_panels(bench.runs, no_clock()).memory_test;
    EXPECT_TRUE(view.has_result);
    EXPECT_EQ(view.tiles.at(0).value, "25.0");
    EXPECT_EQ(view.notice.rfind("The result could not be kept: ", 0), 0u) << view.notice;
    EXPECT_EQ(view.notice.back(), '.');
}

// Real workers: memory writes one line. Drive start, stop and start make three threads in all
// (memory, drive, drive), and the second drive run keeps one line and leaves the drive folder
// empty. Stress with no option chosen ends with the short-run notice.
TEST(TestRunsWorkers, MemoryAndDriveRunToAKeptResultAndADriveStartAfterAStopCompletes) {
    Bench bench(true);
    set_test_inventory(bench.runs, drives_inventory({"C:"}));
    test_start_clicked(bench.runs, "memory");
    ASSERT_TRUE(bench.run_until([&] { return bench.runs.memory.state == TestRunState::Idle; }));
    EXPECT_EQ(bench.runs.memory.notice, "");
    EXPECT_EQ(file_lines(memory_results_path(bench.runs)), 1u);

    test_start_clicked(bench.runs, "drive");
    test_stop_clicked(bench.runs, "drive");
    test_start_clicked(bench.runs, "drive");
    ASSERT_TRUE(bench.run_until([&] { return bench.started.size() == 3; }));
    ASSERT_TRUE(bench.run_until([&] { return bench.runs.drive.state == TestRunState::Idle; }));
    EXPECT_EQ(bench.runs.drive.notice, "");
    EXPECT_EQ(file_lines(drive_results_path(bench.runs)), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(bench.runs.tuning.drive.folder)));

    test_start_clicked(bench.runs, "stress");
    ASSERT_TRUE(bench.run_until([&] { return bench.runs.stress.state == TestRunState::Idle; }));
    EXPECT_EQ(bench.runs.stress.notice, "Stopped before 10 seconds; nothing was kept.");
}

TEST(TestRunsWorkers, EndingTheRunsStopsAndJoinsADriveTestAndItsFileIsGone) {
    Bench bench(true);
    // With these larger settings the test expects the drive run to be Running when end_test_runs
    // is called.
    bench.runs.tuning.drive.file_bytes = 64 * 1'048'576;
    bench.runs.tuning.drive.row_seconds = 30;
    set_test_inventory(bench.runs, drives_inventory({"C:"}));
    test_start_clicked(bench.runs, "drive");
    ASSERT_EQ(bench.runs.drive.state, TestRunState::Running);
    end_test_runs(bench.runs);
    EXPECT_FALSE(bench.runs.bench_thread.joinable());
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(bench.runs.tuning.drive.folder)));
}

}  // namespace
