// Times a snapshot pass and the grouping of its processes: on a synthetic PC of 2,000
// processes, and on this machine. Prints the cost of one pass, then the other areas' figures,
// and every speed goal against its yardstick (ps, fio, stress-ng, memcpy and memset, a plain
// read) with its verdict.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "activity/locked_files.h"
#include "expert/process_pane.h"
#include "expert/whole_pc.h"
#include "hardware/hardware_monitor.h"
#include "hardware/sensor_history.h"
#include "hardware_bench.h"
#include "drive_bench.h"
#include "history_bench.h"
#include "log_bench.h"
#include "memory_bench.h"
#include "processes/sampler.h"
#include "processes/snapshot.h"
#include "report_bench.h"
#include "stress_bench.h"
#include "rules_bench.h"
#include "sys/clock.h"
#include "sys/connections.h"
#include "sys/env.h"
#include "trace_bench.h"
#include "yardstick.h"

namespace {

// The filler loop in the constructor adds processes until the list holds this many. With 10
// Windows parts, 90 service hosts, explorer and 3 browsers of 81 processes each already added (344
// in all), that loop adds 1,656.
constexpr int synthetic_processes = 2000;

// A process opened for its GPU statistics on the synthetic PC.
struct SyntheticGpuProcess final : GpuProcess {
    // The pid is kept so that process_node_time can cast the GpuProcess it is handed back to this
    // type and look up that pid's engine times.
    explicit SyntheticGpuProcess(uint32_t pid) : pid(pid) {}
    uint32_t pid;
};

// Every GPU statistics query a source answers or refuses.
void count_statistics_queries(GpuSource& source, uint64_t& count) {
    // Each wrapper captures the function already installed by value as `query` and forwards to it,
    // so the count rises on every call, whether the answer is a value or nullopt. `count` is
    // captured by reference and must outlive the source. Wrapping the same source twice counts
    // each query twice. Only these four members are wrapped, so adapter listing and process
    // opening are never counted.
    source.adapter_statistics = [&count, query = source.adapter_statistics](GpuLuid luid) {
        ++count;
        return query(luid);
    };
    source.segment_aperture = [&count, query = source.segment_aperture](GpuLuid luid, uint32_t segment) {
        ++count;
        return query(luid, segment);
    };
    source.process_node_time = [&count, query = source.process_node_time](const GpuProcess& p, GpuLuid luid,
                                                                           uint32_t node) {
        ++count;
        return query(p, luid, node);
    };
    source.process_segment_bytes = [&count, query = source.process_segment_bytes](const GpuProcess& p, GpuLuid luid,
                                                                                   uint32_t segment) {
        ++count;
        return query(p, luid, segment);
    };
}

// A busy PC: Windows' parts, 90 service hosts, three browsers with their sub-processes,
// script hosts, and programs with helpers, some with windows.
struct SyntheticPc {
    std::vector<ProcessReading> processes;
    std::map<uint32_t, OpenedFacts> facts;
    std::vector<ServiceReading> services;
    WindowWalk windows;
    double now = 100;
    uint64_t system_ticks = 0;
    // Two adapters of 4 and 8 engines; every tenth process runs on two engines of the second.
    std::unordered_map<uint32_t, std::array<int64_t, 2>> gpu_times;
    uint64_t gpu_queries = 0;

    // Every figure is derived from the pid, so repeated runs build the same PC. For example, pid
    // 1200 gets 4 threads (4 + 0), 400 handles (100 + 1200 % 900) and 1 MiB private bytes ((1 + 0)
    // × 1 MiB), in session 1.
    void add(uint32_t pid, uint32_t parent, std::string name, std::optional<std::string> path = std::nullopt,
             std::optional<std::string> command_line = std::nullopt) {
        ProcessReading r;
        r.pid = pid;
        r.parent_pid = parent;
        r.name = std::move(name);
        r.start_time = 132'000'000'000'000'000ULL + pid;
        r.threads = 4 + pid % 30;
        r.handles = 100 + pid % 900;
        r.private_bytes = (1 + pid % 200) * 1'048'576ULL;
        r.session_id = pid < 1000 ? 0 : 1;
        r.base_priority = 8;
        // The test runs before the push, so the 1st, 11th, 21st and later processes added get GPU
        // times; System, pid 4, is the first of them.
        if (processes.size() % 10 == 0) gpu_times[pid] = {0, 0};
        processes.push_back(std::move(r));
        // operator[] replaces any earlier facts for the same pid.
        facts[pid] = {std::move(path), std::move(command_line), false};
    }

    SyntheticPc() {
        const std::string sys = "C:\\Windows\\System32\\";
        add(4, 0, "System");
        add(100, 4, "Registry");
        add(104, 4, "Memory Compression");
        add(300, 4, "smss.exe", sys + "smss.exe");
        add(400, 300, "csrss.exe", sys + "csrss.exe");
        add(500, 300, "wininit.exe", sys + "wininit.exe");
        add(600, 500, "services.exe", sys + "services.exe");
        add(610, 500, "lsass.exe", sys + "lsass.exe");
        add(1100, 300, "winlogon.exe", sys + "winlogon.exe");
        add(1110, 1100, "dwm.exe", sys + "dwm.exe");
        // Service hosts take pids 1200, 1204 and so on up to 1556; each later process continues in
        // steps of 4, so the pids stay unique.
        uint32_t pid = 1200;
        for (int i = 0; i < 90; ++i, pid += 4) {
            add(pid, 600, "svchost.exe", sys + "svchost.exe", sys + "svchost.exe -k netsvcs -p");
            // Host i has 1 + i % 4 services, cycling 1, 2, 3, 4, which gives 223 services over the
            // 90 hosts.
            for (int k = 0; k < 1 + i % 4; ++k)
                services.push_back({pid, fmt::format("Service {} {}_{:x}", i, k, 0x1a2b3c + k)});
        }
        // Explorer gets pid 1560, the first pid after the last service host.
        const uint32_t explorer = pid;
        add(explorer, 1100, "explorer.exe", "C:\\Windows\\explorer.exe");
        windows.titles[explorer] = {"Documents"};
        pid += 4;

        const char* browsers[] = {"chrome", "msedge", "firefox"};
        for (const char* browser : browsers) {
            const std::string path = fmt::format("C:\\Program Files\\{0}\\Application\\{0}.exe", browser);
            const uint32_t main = pid;
            add(main, explorer, std::string(browser) + ".exe", path, "\"" + path + "\"");
            windows.titles[main] = {"New tab", "Mail"};
            pid += 4;
            const char* types[] = {"--type=renderer", "--type=gpu-process",
                                   "--type=utility --utility-sub-type=network.mojom.NetworkService",
                                   "--type=crashpad-handler", "--type=renderer --extension-process"};
            // Each browser's 80 children rotate through the five command-line types, 16 of each.
            for (int k = 0; k < 80; ++k, pid += 4) {
                add(pid, main, std::string(browser) + ".exe", path,
                    fmt::format("\"{}\" {} --lang=en-GB", path, types[k % 5]));
            }
        }
        // The filler starts at pid 2536, after the three browsers' 243 pids. It stops on the
        // process count rather than on i, so changing the fixed part above changes how many filler
        // processes there are.
        for (int i = 0; static_cast<int>(processes.size()) < synthetic_processes; ++i, pid += 4) {
            const std::string folder = fmt::format("C:\\Program Files\\Vendor {}\\", i % 150);
            if (i % 10 == 0) {
                add(pid, explorer, "python.exe", "C:\\Python312\\python.exe",
                    fmt::format("python.exe -u C:\\jobs\\job{}.py", i));
            } else if (i % 10 == 1) {
                add(pid, explorer, "node.exe", "C:\\Node\\node.exe",
                    fmt::format("node.exe --max-old-space-size=4096 server{}.js", i));
            } else if (i % 3 == 0) {
                // A helper's parent is the process added just before it, whichever kind that is.
                // For i = 12 that is i = 11's node.exe; for i = 3 it is i = 2's app. Two
                // consecutive i values are never both multiples of 3, so a helper never hangs
                // under another helper.
                add(pid, pid - 4, fmt::format("helper{}.exe", i), folder + fmt::format("helper{}.exe", i),
                    fmt::format("helper{}.exe --background", i));
            } else {
                add(pid, explorer, fmt::format("app{}.exe", i), folder + fmt::format("app{}.exe", i));
                // Only apps whose i is a multiple of 4 get a window title.
                if (i % 4 == 0) windows.titles[pid] = {fmt::format("Window {}", i)};
            }
        }
    }

    // The next pass: a second later, every process having used a little processor time.
    void advance() {
        // The clock moves one second and the system ticks by 10,000,000, matching the "a second
        // later" of the pass. Per-process increments depend on pid % 7 and pid % 5, so some
        // processes stay idle. For example, pid 1200 gains 3,000 of CPU time (1200 % 7 = 3) and no
        // I/O (1200 % 5 = 0).
        now += 1;
        system_ticks += 10'000'000;
        for (ProcessReading& r : processes) {
            r.cpu_time += r.pid % 7 * 1000;
            r.io_bytes += r.pid % 5 * 4096;
        }
        advance_gpu();
    }

    void advance_gpu() {
        for (auto& [pid, times] : gpu_times) {
            // Engine 0's time grows by pid % 9 × 100,000 per call. For example, pid 4 gains
            // 400,000.
            times[0] += pid % 9 * 100'000;
            times[1] += pid % 4 * 50'000;
        }
    }

    GpuSource gpu_source() {
        GpuSource s;
        s.adapters = [] {
            // The two adapters are told apart by the low part of their LUID, 1 and 2.
            // process_node_time only reports engine time on the one whose low part is 2.
            return std::vector<GpuAdapterReading>{{{1, 0}, 1u, GpuAdapterStatistics{2, 4}},
                                                  {{2, 0}, 1u, GpuAdapterStatistics{3, 8}}};
        };
        s.adapter_info = [](GpuLuid, uint32_t) { return GpuAdapterInfo{}; };
        // Statistics and aperture queries always answer nullopt, yet they still count, because the
        // count is taken on the call, not on the answer.
        s.adapter_statistics = [](GpuLuid) { return std::optional<GpuAdapterStatistics>(); };
        s.segment_aperture = [](GpuLuid, uint32_t) { return std::optional<uint32_t>(); };
        // Opening always succeeds, even for pids without GPU times. Those pids are then refused
        // per node in process_node_time.
        s.open_process = [](uint32_t pid, uint64_t) {
            return GpuProcessOpen{std::make_unique<SyntheticGpuProcess>(pid), 0};
        };
        s.process_node_time = [this](const GpuProcess& p, GpuLuid luid, uint32_t node) -> std::optional<int64_t> {
            const auto found = gpu_times.find(static_cast<const SyntheticGpuProcess&>(p).pid);
            if (found == gpu_times.end()) return std::nullopt;
            // A process without GPU times answers nullopt on every node. One with times answers
            // its two stored figures on nodes 0 and 1 of adapter 2, and 0 on every other node or
            // adapter.
            return luid.low == 2 && node < 2 ? found->second[node] : 0;
        };
        s.process_segment_bytes = [](const GpuProcess&, GpuLuid, uint32_t) { return std::optional<uint64_t>(); };
        // The wrapping must come after every query above is installed, because each wrapper
        // captures the function present at this moment.
        count_statistics_queries(s, gpu_queries);
        return s;
    }

    // Several of these lambdas capture `this`, so the SyntheticPc must stay in place and outlive
    // any collector built from the source it returns.
    SnapshotSource source() {
        SnapshotSource s;
        s.clock = [this] { return now; };
        // Each pass receives a full copy of the current readings. The buffer and the optional pid
        // argument are ignored.
        s.process_list = [this](ProcessListBuffer&, std::optional<uint32_t>) {
            return ProcessList{processes, std::nullopt};
        };
        // Looking up a pid that add never saw inserts and returns default facts.
        s.facts.open_process = [this](uint32_t pid, uint64_t) { return facts[pid]; };
        s.facts.version_strings = [](const std::string& path) {
            // The description is the file name after the last backslash plus " program". With no
            // backslash, npos + 1 wraps to 0 and the whole path is used.
            return VersionStrings{path.substr(path.find_last_of('\\') + 1) + " program", "Quemby Lab"};
        };
        // The service map is rebuilt from the list on every call, with age 0 and needed false each
        // time.
        s.services = [this](ServiceMap& map, uint32_t& age, bool& needed) {
            map = build_service_map(services);
            age = 0;
            needed = false;
        };
        s.windows = [this] { return windows; };
        s.wait_chain = [](uint32_t) { return WaitChainRead{}; };
        // The three figures keep fixed shares of the tick count: half, all and a quarter.
        s.system_times = [this] { return SystemTimes{system_ticks / 2, system_ticks, system_ticks / 4}; };
        s.memory = [] { return MemoryStatus{16ULL << 30, 6ULL << 30}; };
        s.network_totals = [this](NetInterfaceState&) {
            // The totals grow with the clock. At now = 100 they read 100,000,000 and 10,000,000,
            // so each advance adds 1,000,000 and 100,000.
            return NetworkTotals{static_cast<uint64_t>(now * 1e6), static_cast<uint64_t>(now * 1e5)};
        };
        s.gpu = gpu_source();
        // The collector treats the last filler process as its own.
        s.own_pid = processes.back().pid;
        return s;
    }
};

// Elapsed monotonic seconds times 1,000. It includes whatever else `work` waits on.
double milliseconds(const std::function<void()>& work) {
    const double start = monotonic_seconds();
    work();
    return (monotonic_seconds() - start) * 1000;
}

void report(const char* title, Collector& collector, int passes, const std::function<void()>& before_pass,
            const std::function<void()>& before_gpu_pass, const uint64_t& gpu_queries) {
    Snapshot first;
    // The first pass is timed on its own because the collector starts empty and reads every
    // process. The later passes are averaged separately from it.
    const double first_ms = milliseconds([&] { first = take_snapshot(collector); });
    double total_ms = 0;
    for (int i = 0; i < passes; ++i) {
        // The hook moves the source forward outside the timed part, so only take_snapshot is
        // measured.
        before_pass();
        total_ms += milliseconds([&] { take_snapshot(collector); });
    }

    WindowWalk no_windows;
    // The samples come from the collector's latest pass. Grouping then runs `passes` times over
    // these same samples, with an empty window walk.
    const PassSamples samples = pass_samples(collector, no_windows);
    const double group_ms = milliseconds([&] {
        for (int i = 0; i < passes; ++i) {
            group_apps(samples.samples, *collector.cards, collector.windows_dir, samples.own_found,
                       samples.own_session);
        }
    });
    fmt::print("{}: {} processes in {} app lines\n", title, first.process_count, first.apps.size());
    fmt::print("  first pass (reads every process once): {:.2f} ms\n", first_ms);
    fmt::print("  take_snapshot: {:.3f} ms per pass (mean of {})\n", total_ms / passes, passes);
    fmt::print("  group_apps: {:.3f} ms per call (mean of {})\n", group_ms / passes, passes);

    // The GPU step alone, over the same cache, continuing its probe schedule.
    const uint64_t queries_before = gpu_queries;
    // gpu_queries is a reference to the counter bumped by the wrappers, so the difference from
    // queries_before counts only this loop's queries.
    double gpu_ms = 0;
    for (int i = 0; i < passes; ++i) {
        before_gpu_pass();
        const PassTiming timing{collector.pass, true, 1.0, collector.cpu_count};
        gpu_ms += milliseconds([&] {
            update_gpu_use(collector, timing);
            gpu_load(collector.gpu, collector.processes);
        });
    }
    fmt::print("  GPU step: {:.3f} ms per pass, {:.1f} statistics queries per pass (mean of {})\n", gpu_ms / passes,
               static_cast<double>(gpu_queries - queries_before) / passes, passes);

    // One rebuild of the expert view's process pane, for the lead of the largest line.
    const AppGroup* largest = nullptr;
    for (const AppGroup& line : first.apps)
        if (!largest || line.members.size() > largest->members.size()) largest = &line;
    // With no app lines, neither the pane nor the whole-PC card is timed.
    if (!largest) return;
    ProcessPaneInput input;
    input.snapshot = &first;
    input.pid = largest->members.front().pid;
    input.line_key = largest->key;
    // A fixed local time keeps the pane's time text independent of the real clock.
    input.local_time = [](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 1, 1, 0, 0}); };
    for (const char* tab : {"Process", "Processes"}) {
        input.tab = tab;
        const double pane_ms = milliseconds([&] {
            for (int i = 0; i < passes; ++i) build_process_pane(input);
        });
        fmt::print("  process pane ({}, {} processes in its line): {:.3f} ms per rebuild (mean of {})\n", tab,
                   largest->members.size(), pane_ms / passes, passes);
    }
    const ExpertState expert;
    // The repairs flag is passed as true only when the bench runs on Windows.
    const bool repairs = own_system() == OwnSystem::Windows;
    const double card_ms = milliseconds([&] {
        for (int i = 0; i < passes; ++i) whole_pc_card(first, expert, 1, 2, repairs);
    });
    fmt::print("  whole-PC card: {:.3f} ms per rebuild (mean of {})\n", card_ms / passes, passes);
}

// One sampler tick without its waits: the snapshot, the bookkeeping and the message, in wall
// time and in processor time; on this PC, its processor time as a share of one core at one tick
// a second is a speed goal. Ticks start `period` seconds apart (none: back to back), as the
// sampler's do: what the processes did in between decides what the process list reads again.
void report_sampler_tick(const char* title, Collector& collector, int ticks, const std::function<void()>& before_tick,
                         bool goal, double period = 0) {
    SamplerShared shared;  // marks kept in memory: seen.txt is not written
    BookkeepingState state;
    // The start is taken before the priming snapshot, so the first tick's sleep is measured from
    // the start of that snapshot.
    double start = monotonic_seconds();
    // The untimed priming pass leaves the collector with a previous pass for the first timed tick
    // to compare against.
    take_snapshot(collector);
    std::vector<double> wall_ms, cpu_ms;
    size_t processes = 0;
    for (int i = 0; i < ticks; ++i) {
        // The sleep runs only for the part of the period not already spent since the last tick
        // began. For example, with period 1.0 and 0.2 s elapsed, it sleeps 0.8 s. A tick longer
        // than the period gives a negative duration, and sleep_for returns at once.
        if (period > 0) std::this_thread::sleep_for(std::chrono::duration<double>(period - (monotonic_seconds() - start)));
        before_tick();
        start = monotonic_seconds();
        const double cpu_before = process_cpu_seconds();
        wall_ms.push_back(milliseconds([&] {
            SampleMessage message;
            message.snapshot = take_snapshot(collector);
            processes = message.snapshot.process_count;
            // The lock is held for the bookkeeping, as it is around the shared marks, so its cost
            // is part of the tick.
            std::lock_guard hold(shared.lock);
            Bookkeeping done = sampler_bookkeeping(shared, message.snapshot, 1'700'000'000 + i, 19'700, i, state);
            message.new_today = std::move(done.new_today);
            message.growing = std::move(done.growing);
            // The message is moved once more inside the timed part, as posting it would.
            SampleMessage posted = std::move(message);
        }));
        cpu_ms.push_back((process_cpu_seconds() - cpu_before) * 1000);
    }
    // Medians keep a single slow tick from moving the figure.
    const double wall = median(wall_ms), cpu = median(cpu_ms);
    fmt::print("{}: sampler tick {:.3f} ms, {:.3f} ms of processor time (medians of {}), {} processes\n", title, wall,
               cpu, ticks, processes);
    if (goal)
        speed_goal("sampler tick", fmt::format("{:.3f} ms of processor time a second with {} processes", cpu, processes),
                   cpu / 1000, GoalSide::AtMost, 0.01, "%");
    else
        fmt::print("  {:.2f}% of one core at one tick a second\n", cpu / 10);
}

// A snapshot pass on this PC against ps listing the same processes, in processor time.
void report_snapshot_against_ps(Collector& collector, int passes) {
    std::vector<double> ours, theirs;
    size_t processes = 0;
    for (int i = 0; i < passes; ++i) {
        const double before = process_cpu_seconds();
        processes = take_snapshot(collector).process_count;
        ours.push_back(process_cpu_seconds() - before);
        // A pass where ps cannot be run adds no figure of its own, so `theirs` can hold fewer
        // entries than `ours`.
        if (const std::optional<ToolRun> ps = run_tool({"ps", "-e", "-o", "pid,ppid,pcpu,rss,nlwp,comm"}))
            theirs.push_back(ps->cpu_seconds);
    }
    const double pass = median(ours);
    std::optional<double> ratio;
    std::string figures = fmt::format("{:.1f} ms with {} processes", pass * 1000, processes);
    // The ratio is left unset when ps never ran or its median is zero. The goal is then reported
    // without a ratio.
    if (!theirs.empty() && median(theirs) > 0) {
        ratio = pass / median(theirs);
        figures += fmt::format(" against ps's {:.1f} ms", median(theirs) * 1000);
    }
    fmt::print("This PC: a snapshot pass against ps -e -o pid,ppid,pcpu,rss,nlwp,comm, processor time (medians of {}):\n",
               passes);
    // The goal is met when the pass uses at most half of ps's processor time. For example, 3 ms
    // against 8 ms gives 0.375.
    speed_goal("snapshot pass", figures, ratio, GoalSide::AtMost, 0.5);
}

// The locked-file lookup on a folder of 3,000 files (compare: lsof +D <folder>, on Linux) and
// the connection table (compare: ss -tuanp).
void report_activity() {
    namespace fs = std::filesystem;
    // Monotonic seconds in the name keep each run's folder apart from earlier ones.
    const fs::path folder = fs::path(temp_folder()) / fmt::format("varnoke-bench-{}", monotonic_seconds());
    fs::create_directories(folder);
    // Each stream is a temporary and closes at the end of its statement, so the bench holds none
    // of the files during the lookup.
    for (int i = 0; i < 3000; ++i) std::ofstream(folder / fmt::format("f{}.txt", i)) << "x";
    LockedResult result;
    const double locked_ms = milliseconds([&] { result = find_locked_files(folder.string(), 0, always_continue); });
    fmt::print("Activity: find_locked_files on {} files: {:.1f} ms ({} holders)\n", result.files_checked, locked_ms,
               result.holders.size());
    // The error_code form keeps a failed cleanup from throwing.
    std::error_code error;
    fs::remove_all(folder, error);

    constexpr int reads = 20;
    size_t rows = 0;
    const double table_ms = milliseconds([&] {
        // A failed read counts as an empty table, giving 0 rows instead of stopping the loop.
        for (int i = 0; i < reads; ++i) rows = list_connections().value_or(ConnectionTable{}).size();
    });
    fmt::print("  list_connections: {:.2f} ms per read, {} rows (mean of {})\n", table_ms / reads, rows, reads);
}

// Rounds of the drive test and fio, each about a minute: VARNOKE_BENCH_DRIVE_ROUNDS, else 4. On
// a disk others use too, one round's figures of either side swing by a quarter from round to
// round, so the medians of several decide the verdict; an even count lets each side go first
// in as many rounds as the other.
int drive_rounds() {
    const std::optional<std::string> text = env_var("VARNOKE_BENCH_DRIVE_ROUNDS");
    // atoi gives 0 for text that is not a number, and the max then makes it 1. So "abc", "0" and
    // "-2" all run one round, while "6" runs six.
    const int rounds = text ? std::atoi(text->c_str()) : 4;
    return std::max(rounds, 1);
}

}  // namespace

// One hardware sample on this machine, and the sensor history over 200 sensors with full rings.
void report_sensors() {
    HardwareMonitor monitor = new_hw_monitor(false);
    const HardwareInfo inventory;
    // The first sample is untimed, so the timed call runs on a monitor that has already sampled
    // once.
    sample_hardware(monitor, inventory, {});
    const double sample_ms = milliseconds([&] { sample_hardware(monitor, inventory, {}); });
    fmt::print("sensors:\n  sample_hardware: {:.3f} ms per call\n", sample_ms);

    std::vector<SensorReading> readings;
    for (int i = 0; i < 200; ++i)
        readings.push_back({fmt::format("bench.{}", i), "Board", fmt::format("Sensor {}", i), "bench", 40.0 + i % 7,
                            SensorUnit::Celsius});
    SensorHistory history;
    // Sixty recordings come before any timing, so the timed calls work on rings that already hold
    // history.
    for (int pass = 0; pass < 60; ++pass) record_sensor_readings(history, readings);
    constexpr int passes = 100;
    const double record_ms = milliseconds([&] {
        for (int pass = 0; pass < passes; ++pass) record_sensor_readings(history, readings);
    });
    size_t rows = 0;
    const double rows_ms = milliseconds([&] {
        // Rows are summed over every pass and divided by `passes` when printed, giving rows per
        // call.
        for (int pass = 0; pass < passes; ++pass) rows += collect_sensor_rows(history).size();
    });
    fmt::print("  record_sensor_readings (200 full rings): {:.3f} ms per call\n", record_ms / passes);
    fmt::print("  collect_sensor_rows (200 rows): {:.3f} ms per call ({} rows)\n", rows_ms / passes, rows / passes);
}

// Without arguments every section runs; otherwise only those named: snapshot, history, sampler,
// sensors, report, hardware, rules, log, activity, trace, memory, stress, drive.
int main(int argc, char** argv) {
    // Arguments after the program name, compared exactly against the section names.
    const std::vector<std::string_view> named(argv + 1, argv + argc);
    const auto wanted = [&](std::string_view section) {
        return named.empty() || std::find(named.begin(), named.end(), section) != named.end();
    };
    // One card library serves both collectors.
    const std::shared_ptr<const CardLibrary> cards = load_card_library();

    // The synthetic PC and this PC's source are built only when snapshot or sampler is wanted.
    // Both sections then share the same collectors, so sampler ticks continue from the passes
    // snapshot left.
    if (wanted("snapshot") || wanted("sampler")) {
        SyntheticPc pc;
        Collector synthetic = collector_new(cards, pc.source());
        if (wanted("snapshot"))
            report("Synthetic PC", synthetic, 100, [&] { pc.advance(); }, [&] { pc.advance_gpu(); }, pc.gpu_queries);
        if (wanted("sampler")) report_sampler_tick("Synthetic PC", synthetic, 100, [&] { pc.advance(); }, false);

        uint64_t real_queries = 0;
        SnapshotSource system = system_snapshot_source();
        // The counter is wrapped in before the source is moved into the collector, so real queries
        // are counted the same way as synthetic ones.
        count_statistics_queries(system.gpu, real_queries);
        Collector real = collector_new(cards, std::move(system));
        if (wanted("snapshot")) {
            // On this PC the hooks do nothing, because the processes move on by themselves between
            // passes.
            report("This PC", real, 20, [] {}, [] {}, real_queries);
            report_snapshot_against_ps(real, 21);
        }
        // Twenty-one ticks a second apart, so this section takes at least about 20 s.
        if (wanted("sampler")) report_sampler_tick("This PC", real, 21, [] {}, true, 1.0);
    }
    if (wanted("history")) report_history();
    if (wanted("sensors")) report_sensors();
    if (wanted("report")) report_bench();
    if (wanted("hardware")) hardware_bench();
    if (wanted("rules")) rules_bench();
    if (wanted("log")) log_bench();
    if (wanted("activity")) report_activity();
    if (wanted("trace")) report_trace_events();
    if (wanted("memory")) memory_bench();
    if (wanted("stress")) stress_bench(10);
    if (wanted("drive")) drive_bench(drive_rounds());
    // Every goal recorded by speed_goal in the sections above is printed here, after all of them
    // have run.
    print_speed_goals();
    return 0;
}
