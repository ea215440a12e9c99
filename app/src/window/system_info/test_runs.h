#pragma once
// The four tests as the window runs them: each test's state in the app, the handlers of the
// panels' buttons and pickers, the worker bodies and the continuations that apply what the
// workers post. Plain C++; the window's glue starts nothing itself but gives the two ways out
// (start_thread, post) and writes the panels after every handler and continuation.
//
// A stopped run stays "stopping" until its worker's outcome arrives, so a new run never overlaps
// the old one's traffic or test file: a Start meanwhile is remembered and carried out then.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "benchmarks/drive_test.h"
#include "benchmarks/memory_results.h"
#include "benchmarks/speedtest_panel.h"
#include "benchmarks/speedtest_run.h"
#include "benchmarks/stress_results.h"
#include "benchmarks/test_panels.h"
#include "hardware/inventory.h"
#include "sys/threads.h"

// The three tests of the bench panels, of which one runs at a time.
enum class BenchKind : uint8_t { Memory, Drive, Stress };

// "memory", "drive" or "stress"; none for any other text.
std::optional<BenchKind> bench_kind(std::string_view text);

// Idle; running (the panel follows it); stopping (stop was pressed and the panel shows it idle,
// but the worker has not ended yet).
enum class TestRunState : uint8_t { Idle, Running, Stopping };

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// Internal test settings, never user options; the defaults are the program's real values.
struct TestTuning {
    SpeedConfig speed;
    std::string speed_host;  // the --speedtest-host text; empty for the default host
    MemoryTestSize memory;
    DriveTestSize drive;     // an empty folder: the volume's own test folder
    std::array<double, 4> stress_seconds = {60, 300, 600, 1800};  // by length choice
};

struct SpeedTestRun {
    TestRunState state = TestRunState::Idle;
    StopFlag stop;
    uint64_t generation = 0;   // of the current or stopping run
    uint64_t generations = 0;  // the counter, one up per start
    SpeedProgress progress;
    std::vector<double> live;  // the running phase's rates, one about every second
    std::optional<double> last_sample_at;
    SpeedPhase last_phase = 0;
    std::optional<SpeedResult> latest_figures;  // the last run that measured, kept or not
    std::optional<SpeedRun> last_run;           // the last run of this session that ended by itself, in full
    std::vector<SpeedResult> results;
    bool loaded = false;
    std::string notice;
    bool start_waiting = false;  // Start pressed while stopping: starts once the old run ended
};

struct MemoryTestRun {
    TestRunState state = TestRunState::Idle;
    StopFlag stop;
    uint64_t run = 0;
    MemoryRunState progress;
    std::vector<MemoryResult> results;
    bool loaded = false;
    std::string notice;
};

struct DriveTestRun {
    TestRunState state = TestRunState::Idle;
    StopFlag stop;
    uint64_t run = 0;
    DriveRunState progress;  // with the volume and model under test
    std::optional<std::string> chosen;  // the picked volume; none: the first offered
    std::vector<DriveResult> results;
    bool loaded = false;
    std::string notice;
};

struct StressTestRun {
    TestRunState state = TestRunState::Idle;  // never stopping: a stopped run reports what it measured
    StopFlag stop;
    uint64_t run = 0;
    double started_at = 0;  // monotonic seconds
    StressRunState progress;
    uint32_t length_choice = 0;
    std::vector<StressResult> results;
    bool loaded = false;
    std::string notice;
};

struct TestRuns {
    std::string data_folder;
    TestTuning tuning;
    std::shared_ptr<const HardwareInfo> inventory;  // none until the hardware reader's first answer

    SpeedTestRun speed;
    MemoryTestRun memory;
    DriveTestRun drive;
    StressTestRun stress;
    uint64_t runs = 0;                       // run ids of the bench tests, one up per start
    std::optional<BenchKind> bench_waiting;  // Start pressed while one was stopping

    // The workers, kept so that they can be stopped and joined at exit.
    NamedThread speed_thread;
    NamedThread bench_thread;

    // Starts a named thread; the window starts a real one, tests may refuse.
    std::function<Result<NamedThread>(std::string name, std::function<void()> body)> start_thread;
    // Reaches the UI thread from a worker: the step runs there on these runs (and the panels are
    // written after it); false once posting has closed.
    std::function<bool(std::function<void(TestRuns&)> step)> post;
    std::function<double()> monotonic;  // seconds
    std::function<uint64_t()> unix_now;  // seconds since 1970
};

// TestRuns with the real clocks; start_thread and post are left for the caller.
TestRuns make_test_runs(std::string data_folder, TestTuning tuning = {});

// The result files' paths in the data folder.
std::string speed_results_path(const TestRuns& runs);
std::string memory_results_path(const TestRuns& runs);
std::string drive_results_path(const TestRuns& runs);
std::string stress_results_path(const TestRuns& runs);

// Reads every test's results file that was not read yet.
void load_test_results(TestRuns& runs);

// A new inventory: a picked drive it no longer offers is forgotten.
void set_test_inventory(TestRuns& runs, std::shared_ptr<const HardwareInfo> inventory);

// The panels' handlers.
void speed_start_clicked(TestRuns& runs);
void speed_stop_clicked(TestRuns& runs);
void test_start_clicked(TestRuns& runs, std::string_view kind);
void test_stop_clicked(TestRuns& runs, std::string_view kind);
void test_option_chosen(TestRuns& runs, std::string_view kind, int32_t index);

// The continuations, run on the UI thread with what a worker posted.
void apply_speed_progress(TestRuns& runs, uint64_t generation, const SpeedProgress& progress);
void apply_speed_result(TestRuns& runs, uint64_t generation, const SpeedOutcome& outcome);
void apply_memory_progress(TestRuns& runs, uint64_t run, const MemoryProgress& progress);
void apply_memory_result(TestRuns& runs, uint64_t run, const MemoryOutcome& outcome);
void apply_drive_progress(TestRuns& runs, uint64_t run, const DriveProgress& progress);
void apply_drive_result(TestRuns& runs, uint64_t run, const DriveOutcome& outcome);
void apply_stress_progress(TestRuns& runs, const StressProgress& progress);
void apply_stress_result(TestRuns& runs, const StressFinished& finished);

// A hardware sample while a stress test runs: its readings are followed.
void follow_stress_hardware(TestRuns& runs, std::optional<float> temp, std::optional<uint32_t> clock,
                            std::optional<float> power);

// At exit, once posting has closed: every running or stopping test is told to stop and its
// worker joined (a drive test's file is gone after).
void end_test_runs(TestRuns& runs);

// Whether any bench test is running or stopping; whether the speed test is.
bool bench_busy(const TestRuns& runs);

// The panels from the runs' state, with times in words against the clock.
SpeedPanel build_speed_test_panel(const TestRuns& runs, const LocalClock& clock);
struct TestPanels {
    BenchView memory_test;
    BenchView drive_test;
    BenchView stress_test;
};
TestPanels build_test_panels(const TestRuns& runs, const LocalClock& clock);


// A speed curve's 60 points between 0.05 and 0.95 of the height, resampled from the speeds; none
// for fewer than two speeds or none above 0 (speeds that are not numbers are skipped).
std::optional<std::vector<float>> speed_curve_points(const std::vector<double>& speeds);
