/*
 * Runs the speed test and the three bench tests (memory, drive, stress) on worker threads and
 * applies what those workers post back on the UI thread. A handler gives each run a fresh stop
 * flag and an id (the speed test's generation or the shared `runs` counter), and `start_worker`
 * puts the body in `speed_thread` or `bench_thread`. The worker posts progress steps and then one
 * outcome, each carrying that id. The continuations drop steps whose id or state no longer
 * matches, join the worker once its outcome arrives and keep results in the data folder's files. A
 * bench Start pressed while another bench run was stopping is carried out when that run ends.
 */
#include "window/system_info/test_runs.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/times.h"
#include "benchmarks/drive_results.h"
#include "benchmarks/progress_throttle.h"
#include "benchmarks/speedtest_figures.h"
#include "benchmarks/speedtest_services.h"
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "sys/clock.h"
#include "sys/env.h"

namespace {

// Shown on a panel whenever `start_worker` returns false; the run's state then stays Idle.
constexpr const char* not_started_notice = "Varnoke could not start the test.";
constexpr const char* stopped_notice = "Stopped. Nothing was kept.";

using Post = std::function<bool(std::function<void(TestRuns&)>)>;

// A non-positive time is clamped to 0, so the cast to unsigned never wraps.
uint64_t unix_seconds_now() {
    const int64_t seconds = file_time_to_unix_seconds(file_time_now());
    return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

// Each run gets its own flag, so raising an old run's flag cannot stop a newer run; the worker's
// lambda holds its own shared copy.
StopFlag new_stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

// A null flag is skipped, because `end_test_runs` raises all four flags and idle runs have reset
// theirs.
void raise(const StopFlag& stop) {
    if (stop) stop->store(true);
}

// Joins a worker whose outcome has arrived, or that is about to end.
void join_worker(NamedThread& thread) {
    // Used before reusing a slot and when an outcome arrives; by then the worker has posted its
    // last step and is returning, so the join waits only briefly.
    if (thread.joinable()) thread.join();
}

// `inventory.get()` is null until the hardware reader's first answer.
std::vector<DriveChoice> offered_drives(const TestRuns& runs) { return drive_test_choices(runs.inventory.get()); }

// A picked drive that a known inventory no longer offers is forgotten, so the chip shown is the
// drive Start tests.
void settle_drive_choice(TestRuns& runs) {
    // Without an inventory the choice cannot be checked, so it is kept as it is.
    if (!runs.inventory || !runs.drive.chosen) return;
    const std::vector<DriveChoice> choices = offered_drives(runs);
    if (std::none_of(choices.begin(), choices.end(), [&](const DriveChoice& c) { return c.volume == *runs.drive.chosen; }))
        runs.drive.chosen.reset();
}

// The choice is clamped to 3 so the four-entry array is never overrun; with the defaults, a choice
// of 7 reads index 3 and gives 1800 seconds.
double stress_seconds(const TestRuns& runs) {
    return runs.tuning.stress_seconds[std::min<uint32_t>(runs.stress.length_choice, 3)];
}

// `hardware_concurrency` may report 0 when the count is unknown; the value is passed on as it is.
uint32_t logical_processors() { return std::thread::hardware_concurrency(); }

// Starts body as the named thread into slot; false when the system refused.
bool start_worker(TestRuns& runs, NamedThread& slot, const char* name, std::function<void()> body) {
    // The slot's previous thread is joined before the new one is moved over it.
    join_worker(slot);
    // `make_test_runs` leaves `start_thread` unset, so a missing seam fails like a refused start.
    if (!runs.start_thread) return false;
    Result<NamedThread> thread = runs.start_thread(name, std::move(body));
    if (!thread) return false;
    slot = std::move(*thread);
    return true;
}

// Runs on the worker with copies of its inputs; every post carries `generation` so `apply_speed_*`
// ignores steps from an older run.
void speed_worker(SpeedOptions options, SpeedConfig config, StopFlag stop, uint64_t generation, Post post) {
    const SpeedOutcome outcome = run_speed_test(
        options, *stop,
        [&](const SpeedProgress& progress) {
            // Every progress report is posted; `apply_speed_progress` thins them to about one
            // curve point per second.
            post([generation, progress](TestRuns& runs) { apply_speed_progress(runs, generation, progress); });
        },
        config);
    // The outcome is posted even after a stop, since a stopping run only ends when this arrives.
    post([generation, outcome](TestRuns& runs) { apply_speed_result(runs, generation, outcome); });
}

void memory_worker(MemoryTestSize size, StopFlag stop, uint64_t run, Post post) {
    // Memory progress is posted only when the throttle says it is due; the outcome is always
    // posted.
    ProgressThrottle throttle;
    const MemoryOutcome outcome = run_memory_test(
        *stop,
        [&](const MemoryProgress& progress) {
            if (throttle.due(monotonic_seconds()))
                post([run, progress](TestRuns& runs) { apply_memory_progress(runs, run, progress); });
        },
        size);
    post([run, outcome](TestRuns& runs) { apply_memory_result(runs, run, outcome); });
}

void drive_worker(std::string volume, DriveTestSize size, StopFlag stop, uint64_t run, Post post) {
    const DriveOutcome outcome = run_drive_test(
        volume, *stop,
        [&](const DriveProgress& progress) {
            post([run, progress](TestRuns& runs) { apply_drive_progress(runs, run, progress); });
        },
        size);
    post([run, outcome](TestRuns& runs) { apply_drive_result(runs, run, outcome); });
}

// The run id travels inside the request and comes back as `run_id` in each progress and finished
// message.
void stress_worker_body(StressRequest request, Post post) {
    run_stress_test(
        request, [&](const StressProgress& progress) { post([progress](TestRuns& runs) { apply_stress_progress(runs, progress); }); },
        [&](const StressFinished& finished) { post([finished](TestRuns& runs) { apply_stress_result(runs, finished); }); });
}

void start_memory(TestRuns& runs) {
    MemoryTestRun& m = runs.memory;
    // One counter serves all three bench kinds, so a run id never repeats across them; the first
    // id is 0.
    const uint64_t run = runs.runs++;
    StopFlag stop = new_stop_flag();
    // The lambda captures copies of the size, flag, id and post, so the worker never touches
    // `TestRuns`.
    if (!start_worker(runs, runs.bench_thread, "memory-test-run",
                      [size = runs.tuning.memory, stop, run, post = runs.post] { memory_worker(size, stop, run, post); })) {
        m.notice = not_started_notice;
        return;
    }
    // State changes only after the thread started, so a refused start leaves the run Idle with no
    // flag.
    m.notice.clear();
    m.state = TestRunState::Running;
    m.stop = std::move(stop);
    m.run = run;
    m.progress = {};
}

void start_drive(TestRuns& runs) {
    DriveTestRun& d = runs.drive;
    // A vanished choice is dropped first, so the chosen drive and the tested drive agree.
    settle_drive_choice(runs);
    const std::optional<DriveChoice> target = drive_test_target(d.chosen, offered_drives(runs));
    // With no drive offered, the run gets no id and no thread.
    if (!target) {
        d.notice = drive_none_notice;
        return;
    }
    const uint64_t run = runs.runs++;
    StopFlag stop = new_stop_flag();
    if (!start_worker(runs, runs.bench_thread, "drive-test-run",
                      [volume = target->volume, size = runs.tuning.drive, stop, run, post = runs.post] {
                          drive_worker(volume, size, stop, run, post);
                      })) {
        d.notice = not_started_notice;
        return;
    }
    d.notice.clear();
    d.state = TestRunState::Running;
    d.stop = std::move(stop);
    d.run = run;
    // Progress starts empty but holds the volume and model, which `apply_drive_result` writes into
    // the kept result.
    d.progress = {{}, target->volume, target->model};
}

void start_stress(TestRuns& runs) {
    StressTestRun& s = runs.stress;
    StressRequest request;
    request.stop = new_stop_flag();
    request.run_id = runs.runs++;
    request.threads = stress_thread_count(logical_processors());
    request.planned = stress_seconds(runs);
    if (!start_worker(runs, runs.bench_thread, "stress-test-run",
                      [request, post = runs.post] { stress_worker_body(request, post); })) {
        s.notice = not_started_notice;
        return;
    }
    s.notice.clear();
    s.state = TestRunState::Running;
    s.stop = request.stop;
    s.run = request.run_id;
    // `follow_stress_hardware` times each reading from this moment.
    s.started_at = runs.monotonic();
    s.progress = {};
}

void start_bench(TestRuns& runs, BenchKind kind) {
    switch (kind) {
        case BenchKind::Memory: start_memory(runs); break;
        case BenchKind::Drive: start_drive(runs); break;
        case BenchKind::Stress: start_stress(runs); break;
    }
}

// A bench run's outcome has arrived: a start pressed meanwhile is carried out now.
void bench_run_ended(TestRuns& runs) {
    // The finished worker is joined first; a waiting kind starts only when none of the three is
    // running or stopping.
    join_worker(runs.bench_thread);
    // For example, memory is stopping and Start is pressed for drive: `bench_waiting` becomes
    // Drive; when memory's outcome arrives, memory turns Idle and the drive test starts here.
    if (!runs.bench_waiting || bench_busy(runs)) return;
    const BenchKind kind = *runs.bench_waiting;
    runs.bench_waiting.reset();
    start_bench(runs, kind);
}

// Takes a stopping run's outcome: true when it was one (it is dropped and the run ends).
template <typename TestRun>
bool stopping_run_ended(TestRuns& runs, TestRun& test) {
    // A stopping run's outcome is dropped: nothing is kept and the "Stopped" notice stays.
    if (test.state != TestRunState::Stopping) return false;
    test.state = TestRunState::Idle;
    test.stop.reset();
    bench_run_ended(runs);
    return true;
}

template <typename TestRun>
void stop_bench_run(TestRun& test, const char* notice) {
    // Only a running run reacts, so a second Stop on a stopping run changes nothing.
    if (test.state != TestRunState::Running) return;
    raise(test.stop);
    test.state = TestRunState::Stopping;
    test.notice = notice;
}

}  // namespace

// Matching is exact and case-sensitive.
std::optional<BenchKind> bench_kind(std::string_view text) {
    if (text == "memory") return BenchKind::Memory;
    if (text == "drive") return BenchKind::Drive;
    if (text == "stress") return BenchKind::Stress;
    return std::nullopt;
}

TestRuns make_test_runs(std::string data_folder, TestTuning tuning) {
    TestRuns runs;
    runs.data_folder = std::move(data_folder);
    runs.tuning = std::move(tuning);
    // `start_thread` and `post` stay empty for the caller to set.
    runs.monotonic = monotonic_seconds;
    runs.unix_now = unix_seconds_now;
    return runs;
}

std::string speed_results_path(const TestRuns& runs) { return join_path(runs.data_folder, "speedtests.txt"); }
std::string memory_results_path(const TestRuns& runs) { return join_path(runs.data_folder, "memorytests.txt"); }
std::string drive_results_path(const TestRuns& runs) { return join_path(runs.data_folder, "drivetests.txt"); }
std::string stress_results_path(const TestRuns& runs) { return join_path(runs.data_folder, "stresstests.txt"); }

void load_test_results(TestRuns& runs) {
    // A file that cannot be read (one far larger than ten results, say) is named on its panel.
    if (!runs.speed.loaded) runs.speed.results = read_speed_results(speed_results_path(runs), &runs.speed.notice);
    if (!runs.memory.loaded)
        runs.memory.results = read_memory_results(memory_results_path(runs), &runs.memory.notice);
    if (!runs.drive.loaded) runs.drive.results = read_drive_results(drive_results_path(runs), &runs.drive.notice);
    // The stress log is read with `parse_stress_log`, not with a `read_*` function like the
    // others.
    if (!runs.stress.loaded) runs.stress.results = parse_stress_log(stress_results_path(runs), &runs.stress.notice);
    // All four are marked read even when a read failed, so a bad file is not read again on every
    // Start; the reader's notice stays on the panel.
    runs.speed.loaded = runs.memory.loaded = runs.drive.loaded = runs.stress.loaded = true;
}

void set_test_inventory(TestRuns& runs, std::shared_ptr<const HardwareInfo> inventory) {
    runs.inventory = std::move(inventory);
    // A newer inventory can drop the drive that was picked, so the choice is checked again here.
    settle_drive_choice(runs);
}

bool bench_busy(const TestRuns& runs) {
    // Stopping counts as busy, so no new bench run starts until the stopped worker has ended.
    return runs.memory.state != TestRunState::Idle || runs.drive.state != TestRunState::Idle || runs.stress.state != TestRunState::Idle;
}

void speed_start_clicked(TestRuns& runs) {
    SpeedTestRun& s = runs.speed;
    // A press while stopping is remembered; `apply_speed_result` carries it out once the old run's
    // outcome arrives.
    if (s.state == TestRunState::Running) return;
    if (s.state == TestRunState::Stopping) {
        s.start_waiting = true;
        return;
    }
    load_test_results(runs);
    // Pre-increment, so the first generation is 1.
    const uint64_t generation = ++s.generations;
    StopFlag stop = new_stop_flag();
    const SpeedConfig& config = runs.tuning.speed;
    // An empty `--speedtest-host` text falls back to the config's default host.
    const SpeedOptions options =
        speed_options_for(runs.tuning.speed_host.empty() ? config.endpoints.default_host : runs.tuning.speed_host,
                          config.endpoints);
    if (!start_worker(runs, runs.speed_thread, "speed-test",
                      [options, config, stop, generation, post = runs.post] {
                          speed_worker(options, config, stop, generation, post);
                      })) {
        s.notice = not_started_notice;
        return;
    }
    s.notice.clear();
    s.state = TestRunState::Running;
    s.stop = std::move(stop);
    s.generation = generation;
    s.progress = {};
    // The live curve and its sampling state are reset, so the new run's curve starts empty.
    s.live.clear();
    s.last_sample_at.reset();
    s.last_phase = 0;
}

void speed_stop_clicked(TestRuns& runs) {
    SpeedTestRun& s = runs.speed;
    if (s.state != TestRunState::Running) return;
    raise(s.stop);
    s.state = TestRunState::Stopping;
    // The curve clears at once; later progress is ignored because the state is no longer Running.
    s.live.clear();
    s.notice = stopped_notice;
}

void test_start_clicked(TestRuns& runs, std::string_view kind_text) {
    const std::optional<BenchKind> kind = bench_kind(kind_text);
    if (!kind) return;
    // Only a running bench test blocks a Start; a stopping one makes it wait instead.
    const bool running = runs.memory.state == TestRunState::Running || runs.drive.state == TestRunState::Running ||
                         runs.stress.state == TestRunState::Running;
    if (running) return;
    load_test_results(runs);
    if (bench_busy(runs)) {
        // A later press overwrites an earlier waiting one, so the last kind pressed is the one
        // that starts.
        runs.bench_waiting = kind;
        return;
    }
    start_bench(runs, *kind);
}

void test_stop_clicked(TestRuns& runs, std::string_view kind_text) {
    const std::optional<BenchKind> kind = bench_kind(kind_text);
    if (!kind) return;
    switch (*kind) {
        case BenchKind::Memory: stop_bench_run(runs.memory, stopped_notice); break;
        case BenchKind::Drive: stop_bench_run(runs.drive, "Stopped. The test file is gone; nothing was kept."); break;
        case BenchKind::Stress:
            // The stress run stays Running after its flag is raised, so its worker's finished
            // message is recorded with what it measured.
            if (runs.stress.state == TestRunState::Running) raise(runs.stress.stop);
            break;
    }
}

void test_option_chosen(TestRuns& runs, std::string_view kind_text, int32_t index) {
    const std::optional<BenchKind> kind = bench_kind(kind_text);
    if (kind == BenchKind::Drive) {
        const std::vector<DriveChoice> choices = offered_drives(runs);
        // The index is checked against the drives offered now; an index out of range is ignored.
        if (index >= 0 && static_cast<size_t>(index) < choices.size()) runs.drive.chosen = choices[static_cast<size_t>(index)].volume;
    } else if (kind == BenchKind::Stress) {
        // The length changes only while idle, so a running test keeps the length it was started
        // with; 4 is the size of `stress_seconds`.
        if (index >= 0 && index < 4 && runs.stress.state == TestRunState::Idle) runs.stress.length_choice = static_cast<uint32_t>(index);
    }
}

void apply_speed_progress(TestRuns& runs, uint64_t generation, const SpeedProgress& progress) {
    SpeedTestRun& s = runs.speed;
    if (s.state != TestRunState::Running || s.generation != generation) return;
    s.progress = progress;
    // Phase 0 updates the progress but adds no curve point.
    if (progress.phase == 0) return;
    // A new phase starts a fresh curve.
    if (progress.phase != s.last_phase) {
        s.live.clear();
        s.last_sample_at.reset();
        s.last_phase = progress.phase;
    }
    const double now = runs.monotonic();
    // For example, values arriving at 0.0, 0.5, 1.0 and 1.96 s keep the points at 0.0, 1.0 and
    // 1.96, since 0.5 − 0.0 < 0.95 but 1.96 − 1.0 ≥ 0.95; values of 0 or below are never kept.
    if (progress.value > 0 && (!s.last_sample_at || now - *s.last_sample_at >= 0.95)) {
        s.live.push_back(progress.value);
        s.last_sample_at = now;
    }
}

void apply_speed_result(TestRuns& runs, uint64_t generation, const SpeedOutcome& outcome) {
    SpeedTestRun& s = runs.speed;
    // Unlike progress, a stopping run's outcome is accepted here, because that is how it ends.
    if (s.state == TestRunState::Idle || s.generation != generation) return;
    join_worker(runs.speed_thread);
    const bool stopping = s.state == TestRunState::Stopping;
    s.state = TestRunState::Idle;
    s.stop.reset();
    s.live.clear();
    // A stopped run keeps nothing; a Start pressed meanwhile begins now that the thread slot has
    // been joined.
    if (stopping) {
        if (s.start_waiting) {
            s.start_waiting = false;
            speed_start_clicked(runs);
        }
        return;
    }
    SpeedLink link;
    // Without an inventory the link stays default-constructed.
    if (runs.inventory) link = speed_test_link(runs.inventory->network_adapters);
    const SpeedRunEnd end =
        finish_speed_run(outcome, speed_results_path(runs), s.results, runs.unix_now(), link.bits_per_second, link.wifi);
    s.notice = end.notice;
    // `latest_figures` is replaced only when the run produced figures.
    if (end.result) s.latest_figures = end.result;
    // `last_run` is set only when the outcome holds a `SpeedRun`.
    if (const SpeedRun* run = std::get_if<SpeedRun>(&outcome)) s.last_run = *run;
}

void apply_memory_progress(TestRuns& runs, uint64_t run, const MemoryProgress& progress) {
    MemoryTestRun& m = runs.memory;
    if (m.state != TestRunState::Running || m.run != run) return;
    m.progress = {progress.phase, progress.fraction, progress.best};
}

void apply_memory_result(TestRuns& runs, uint64_t run, const MemoryOutcome& outcome) {
    MemoryTestRun& m = runs.memory;
    if (m.state == TestRunState::Idle || m.run != run) return;
    // A stopped run's outcome is dropped and the waiting Start, if any, is carried out.
    if (stopping_run_ended(runs, m)) return;
    m.state = TestRunState::Idle;
    m.stop.reset();
    if (outcome.end == MemoryTestEnd::Done) {
        std::optional<MemoryEstimate> estimate;
        // The peak estimate needs the inventory's memory sticks; without them the result is kept
        // with no estimate.
        if (runs.inventory)
            estimate = memory_peak_estimate(runs.inventory->memory_sticks, memory_channel_guess(runs.inventory->memory_sticks));
        m.notice = keep_memory_result(memory_results_path(runs), memory_result(outcome.rates, estimate, runs.unix_now()),
                                      m.results);
    } else {
        // A Stopped end that arrives while the run is still Running also gets the stopped notice;
        // any other end is described by `memory_test_notice`.
        m.notice = outcome.end == MemoryTestEnd::Stopped ? stopped_notice : memory_test_notice(outcome.end);
    }
    bench_run_ended(runs);
}

void apply_drive_progress(TestRuns& runs, uint64_t run, const DriveProgress& progress) {
    DriveTestRun& d = runs.drive;
    if (d.state != TestRunState::Running || d.run != run) return;
    d.progress.progress = progress;
}

void apply_drive_result(TestRuns& runs, uint64_t run, const DriveOutcome& outcome) {
    DriveTestRun& d = runs.drive;
    if (d.state == TestRunState::Idle || d.run != run) return;
    if (stopping_run_ended(runs, d)) return;
    d.state = TestRunState::Idle;
    d.stop.reset();
    if (outcome.end == DriveTestEnd::Done) {
        DriveResult result;
        result.time = runs.unix_now();
        // The volume and model come from the progress set at start, not from the current choice.
        result.volume = d.progress.volume;
        result.model = d.progress.model;
        result.reads = outcome.reads;
        result.writes = outcome.writes;
        d.notice = keep_drive_result(drive_results_path(runs), result, d.results);
    } else {
        d.notice = drive_test_notice(outcome);
    }
    bench_run_ended(runs);
}

void apply_stress_progress(TestRuns& runs, const StressProgress& progress) {
    StressTestRun& s = runs.stress;
    if (s.state != TestRunState::Running || s.run != progress.run_id) return;
    s.progress.elapsed = progress.elapsed;
    s.progress.errors = progress.errors;
}

void apply_stress_result(TestRuns& runs, const StressFinished& finished) {
    StressTestRun& s = runs.stress;
    // A stress run is never Stopping, so only a Running run with the same id is accepted.
    if (s.state != TestRunState::Running || s.run != finished.run_id) return;
    s.state = TestRunState::Idle;
    s.stop.reset();
    // The readings are the ones `follow_stress_hardware` gathered during the run.
    const StressResult result = stress_result(finished, s.progress.readings, stress_kind_name(), runs.unix_now());
    s.notice = record_stress_test(stress_results_path(runs), result, s.results);
    bench_run_ended(runs);
}

void follow_stress_hardware(TestRuns& runs, std::optional<float> temp, std::optional<uint32_t> clock,
                            std::optional<float> power) {
    StressTestRun& s = runs.stress;
    if (s.state != TestRunState::Running) return;
    // Time is measured from the run's start; for example, started at 100.0 with a sample at 130.5
    // gives 30.5.
    follow_stress_sample(s.progress.readings, runs.monotonic() - s.started_at, temp, clock, power);
}

void end_test_runs(TestRuns& runs) {
    // Flags of idle runs are null and are skipped by `raise`.
    for (const StopFlag* stop : {&runs.speed.stop, &runs.memory.stop, &runs.drive.stop, &runs.stress.stop}) raise(*stop);
    runs.speed.start_waiting = false;
    // Waiting starts are cleared before the joins, so no new run is started during exit.
    runs.bench_waiting.reset();
    // The joins wait for the workers to return; the stop flags raised above make them end.
    join_worker(runs.speed_thread);
    join_worker(runs.bench_thread);
}

SpeedPanel build_speed_test_panel(const TestRuns& runs, const LocalClock& clock) {
    const SpeedTestRun& s = runs.speed;
    std::optional<SpeedRunState> running;
    // Only a running speed test shows its live curve; a stopping one is shown as idle.
    if (s.state == TestRunState::Running) running = SpeedRunState{s.live, s.progress};
    return speed_test_panel(s.results, s.notice, running, clock);
}

TestPanels build_test_panels(const TestRuns& runs, const LocalClock& clock) {
    TestPanels panels;
    const HardwareInfo* inventory = runs.inventory.get();
    std::optional<MemoryRunState> memory_run;
    if (runs.memory.state == TestRunState::Running) memory_run = runs.memory.progress;
    const std::vector<MemoryStick>* sticks = inventory ? &inventory->memory_sticks : nullptr;
    panels.memory_test = memory_test_panel(runs.memory.results, runs.memory.notice, memory_run, sticks,
                                           sticks ? memory_channel_guess(*sticks) : ChannelGuess{}, clock);
    std::optional<DriveRunState> drive_run;
    if (runs.drive.state == TestRunState::Running) drive_run = runs.drive.progress;
    panels.drive_test =
        drive_test_panel(runs.drive.results, runs.drive.notice, runs.drive.chosen, drive_run, inventory, clock);
    std::optional<StressRunState> stress_run;
    if (runs.stress.state == TestRunState::Running) stress_run = runs.stress.progress;
    panels.stress_test = stress_test_panel(runs.stress.results, runs.stress.notice, runs.stress.length_choice, stress_run,
                                           logical_processors(), stress_kind_name(), clock, driver_modules_built_in());
    return panels;
}

std::optional<std::vector<float>> speed_curve_points(const std::vector<double>& speeds) {
    // NaN speeds are ignored when finding the largest.
    double largest = 0;
    for (const double v : speeds)
        if (!std::isnan(v)) largest = std::max(largest, v);
    // Fewer than two speeds, a largest of 0 or less, or an infinite largest give no curve.
    if (speeds.size() < 2 || !(largest > 0) || std::isinf(largest)) return std::nullopt;
    // NaN reads as 0 and negative speeds are clamped to 0.
    const auto at = [&](size_t i) { return std::isnan(speeds[i]) ? 0.0 : std::clamp(speeds[i], 0.0, largest); };
    std::vector<float> points(60);
    const size_t last = speeds.size() - 1;
    for (size_t j = 0; j < 60; ++j) {
        // Spreads the 60 points evenly over the input; for example, with 4 speeds (last = 3) and j
        // = 30, c = 90/59 ≈ 1.525, so the value blends speeds 1 and 2, 52.5% of the way toward
        // speed 2.
        const double c = static_cast<double>(j) * static_cast<double>(last) / 59;
        const auto i = static_cast<size_t>(c);
        const double v = at(i) + (at(std::min(i + 1, last)) - at(i)) * (c - static_cast<double>(i));
        // Scales into 0.05 to 0.95: the largest speed maps to 0.95 and a zero speed to 0.05.
        points[j] = static_cast<float>(v / largest) * 0.9f + 0.05f;
    }
    return points;
}
