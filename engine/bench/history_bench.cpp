#include "history_bench.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <random>

#include "history/loader.h"
#include "history/recorder.h"
#include "history/upkeep.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "yardstick.h"

namespace {

constexpr int app_lines = 300;
constexpr int busy_apps = 5;
constexpr uint64_t start_time = 1'700'000'100;  // a multiple of 300

// 300 app lines: a few busy with changing figures, the rest idle with steady memory.
HistorySample synthetic_tick(uint32_t weight, uint64_t tick) {
    HistorySample sample;
    sample.weight = weight;
    sample.cpu = 0.1f + static_cast<float>(tick % 7) * 0.05f;
    sample.memory_used = uint64_t{6} << 30;
    sample.memory_total = uint64_t{16} << 30;
    sample.disk = static_cast<double>(tick % 11) * 200'000;
    sample.net = true;
    sample.net_down = 50'000;
    sample.net_up = 5'000;
    sample.apps.reserve(app_lines);
    for (int i = 0; i < app_lines; ++i) {
        AppSample app;
        app.key = fmt::format("c:\\program files\\vendor {}\\program{}.exe", i, i);
        app.name = fmt::format("Program {}", i);
        app.path = app.key;
        app.memory = (20 + static_cast<uint64_t>(i)) << 20;
        if (i < busy_apps) {
            app.cpu = 0.01f * static_cast<float>((tick + static_cast<uint64_t>(i)) % 9);
            app.disk = static_cast<double>((tick * 7 + static_cast<uint64_t>(i)) % 13) * 30'000;
            app.memory += (tick % 50) << 20;
        }
        sample.apps.push_back(std::move(app));
    }
    return sample;
}

// A recorder whose monotonic clock moves with the ticks, so that appends come once a minute.
struct Rig {
    std::string folder;
    double clock = 0;
    HistoryRecorder recorder;
    explicit Rig(std::string where) : folder(std::move(where)), recorder(make_history_recorder(folder, 30)) {
        recorder.monotonic = [this] { return clock; };
    }
};

double seconds(const std::function<void()>& work) {
    const double start = monotonic_seconds();
    work();
    return monotonic_seconds() - start;
}

std::string scratch_folder(const char* name) {
    std::random_device random;
    return join_path(temp_folder(), fmt::format("varnoke-bench-{}-{}", name, random()));
}

void report_loading() {
    const std::string folder = scratch_folder("history");
    Rig rig(folder);
    constexpr uint32_t weight = 30;  // ticks every 30 s keep the writing of 30 days short
    const uint64_t end = start_time + 30 * 86'400;
    std::vector<HistorySample> samples;
    for (uint64_t i = 0; i < 50; ++i) samples.push_back(synthetic_tick(weight, i));
    const double write_s = seconds([&] {
        uint64_t tick = 0;
        for (uint64_t t = start_time; t < end; t += weight, ++tick) {
            rig.clock += weight;
            add_history_tick(rig.recorder, samples[tick % samples.size()], t);
        }
        close_history(rig.recorder);
    });

    std::vector<std::string> five_files;
    std::optional<HistoryListing> listing = list_history_folder(folder);
    uint64_t five_bytes = 0;
    while (listing) {
        std::optional<HistoryFile> file = next_history_file(*listing);
        if (!file) break;
        if (file->kind != HistoryKind::Five) continue;
        five_files.push_back(file->path);
        five_bytes += file->size;
    }

    const uint64_t from = end - 30 * 86'400;
    // Processor time, not wall time: on a busy machine a load of a few milliseconds is often
    // put aside for longer than it runs.
    constexpr int rounds = 21;
    std::vector<double> load_ms, read_ms, load_wall_ms;
    size_t points = 0;
    const auto cpu_ms = [](const std::function<void()>& work) {
        const double before = process_cpu_seconds();
        work();
        return 1000 * (process_cpu_seconds() - before);
    };
    // The history page keeps the history it shows until the next load has arrived, and only then
    // lets it go: so does this loop, so that the allocator sees what it sees in the program
    // (freeing each load at once would hand its memory back and fault it in again the next time,
    // or not, by the allocator's thresholds rather than by the loader's work).
    LoadedHistory shown;
    for (int i = 0; i < rounds; ++i) {
        read_ms.push_back(cpu_ms([&] {
            for (const std::string& path : five_files) (void)read_file_shared(path);
        }));
        LoadedHistory next;
        const double start = monotonic_seconds();
        load_ms.push_back(cpu_ms([&] { next = load_history(folder, HistoryKind::Five, from, end); }));
        load_wall_ms.push_back(1000 * (monotonic_seconds() - start));
        points = next.points.size();
        shown = std::move(next);
    }
    const double load = median(load_ms), read = median(read_ms);
    fmt::print("History, 30 days of {} app lines ({} busy), written in {:.1f} s\n", app_lines, busy_apps, write_s);
    fmt::print("  {} five-minute files, {} bytes, {} points\n", five_files.size(), five_bytes, points);
    fmt::print("  load_history: {:.3f} ms of processor time ({:.3f} ms wall), plain read of the same files: {:.3f} ms "
               "(medians of {})\n",
               load, median(load_wall_ms), read, rounds);
    speed_goal("loading 30 days of history", fmt::format("{:.2f} ms against a plain read's {:.2f} ms", load, read),
               read > 0 ? std::optional(load / read) : std::nullopt, GoalSide::AtMost, 3.0);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void report_recording() {
    const std::string folder = scratch_folder("recording");
    Rig rig(folder);
    constexpr int ticks = 3'600;  // an hour at one tick a second: 60 appends and 6 prunes
    std::vector<HistorySample> samples;
    for (int i = 0; i < 50; ++i) samples.push_back(synthetic_tick(1, static_cast<uint64_t>(i)));
    const double total = seconds([&] {
        for (int i = 0; i < ticks; ++i) {
            rig.clock += 1;
            add_history_tick(rig.recorder, samples[static_cast<size_t>(i) % samples.size()],
                             start_time + static_cast<uint64_t>(i));
        }
    });
    const double per_tick = total / ticks;
    fmt::print("History recording, {} app lines at one tick a second (appends and prunes included)\n", app_lines);
    fmt::print("  {:.1f} us per tick: {:.3f} % of one core (the goal is well under 1 %)\n", per_tick * 1e6, per_tick * 100);
    fmt::print("  wrote {} bytes in an hour\n", rig.recorder.stats.bytes_written);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

}  // namespace

void report_history() {
    report_loading();
    report_recording();
}
