/*
 * Compares log_append with a plain file append in a scratch folder, then measures four threads
 * appending to one shared log at once. The first append is timed on its own because it creates the
 * file. Each of the next 200 rounds times one log_append and one ofstream append of the same
 * serialized line. The folder is removed before and after the run. If it cannot be made, the bench
 * stops early.
 */
#include "log_bench.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "actions/log.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "yardstick.h"

namespace {

// Every call stamps the current file time, so the entries differ only in when.
LogEntry paused_entry() {
    LogEntry entry;
    entry.action = LogAction{ActionKind::Pause, 0};
    entry.name = "Notes";
    entry.image = "notes.exe";
    entry.pids = {ProcessId{4242, 133'485'400'000'000'000}};
    entry.total = 1;
    entry.text = "Paused Notes.";
    entry.undo = UndoResume{};
    entry.when = file_time_now();
    return entry;
}

double milliseconds_since(double start) { return (monotonic_seconds() - start) * 1000; }

// Writers appending to one new log at once, each with a log of its own as a copy of the program
// has, resting up to 120 ms between entries: how long an append took, its wait for the lock
// included, and how many entries were not saved.
void log_bench_at_once(const std::string& folder) {
    // Each thread loads its own ActionLog from the same path, so the writers share nothing in
    // memory except the timing vector and the count.
    constexpr int writers = 4;
    constexpr int each = 50;
    const std::string path = join_path(folder, "at-once.log");
    std::mutex taken_lock;
    std::vector<double> taken;
    int not_saved = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            ActionLog log = load_action_log(path);
            // Seeding with w + 1 gives each writer its own repeatable pattern of rests from 0 to
            // 120 ms.
            std::minstd_rand random(static_cast<unsigned>(w + 1));
            std::uniform_int_distribution<int> rest(0, 120);
            for (int i = 0; i < each; ++i) {
                const double start = monotonic_seconds();
                log_append(log, paused_entry());
                const double took = milliseconds_since(start);
                {
                    std::lock_guard hold(taken_lock);
                    taken.push_back(took);
                    // not_saved is read after every append, so a writer whose log stays unsaved
                    // adds one for each entry, not just once.
                    if (log.not_saved) ++not_saved;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(rest(random)));
            }
        });
    }
    // The median and the maximum need every thread joined first; the vector is never empty because
    // each writer pushes 50 times.
    for (std::thread& thread : threads) thread.join();
    fmt::print("action log, {} writers appending {} entries each at once: {:.3f} ms per entry (median), the slowest "
               "{:.3f} ms, its wait for the lock included; {} not saved\n",
               writers, each, median(taken), *std::max_element(taken.begin(), taken.end()), not_saved);
}

}  // namespace

void log_bench() {
    const std::string folder =
        join_path(env_var("VARNOKE_BENCH_DRIVE_FOLDER").value_or(temp_folder()), "varnoke-bench-log");
    (void)remove_folder_tree(folder);
    // When the folder cannot be created, nothing is measured and no cleanup runs.
    if (!create_folders(folder)) {
        fmt::print("action log: {} could not be made, not measured\n", folder);
        return;
    }
    const std::string path = join_path(folder, "actions.log");
    const std::string plain_path = join_path(folder, "plain.log");
    ActionLog log = load_action_log(path);
    // The first entry makes the file; the appends follow, below the count at which it is written whole.
    double start = monotonic_seconds();
    log_append(log, paused_entry());
    const double first = milliseconds_since(start);
    // The first entry's serialized line plus a newline is reused for every plain append, so both
    // sides write a line of the same length.
    const std::string line = write_log_line(log.entries.back()) + "\n";

    // The path's bytes are read as UTF-8, so folder names outside ASCII reach std::filesystem
    // intact.
    const std::filesystem::path plain_file(std::u8string(plain_path.begin(), plain_path.end()));
    constexpr int appends = 200;
    std::vector<double> logged, plain;
    for (int i = 0; i < appends; ++i) {
        const LogEntry entry = paused_entry();
        start = monotonic_seconds();
        log_append(log, entry);
        logged.push_back(milliseconds_since(start));
        start = monotonic_seconds();
        // A temporary stream opens, appends and closes in each round, so the plain time includes
        // the open and close, but nothing forces the data out of the system's cache.
        std::ofstream(plain_file, std::ios::binary | std::ios::app) << line;
        plain.push_back(milliseconds_since(start));
    }
    // Only the state after the last append is reported, with the save error shown when it is set.
    const bool saved = !log.not_saved;
    fmt::print("action log in {}: the first entry, which makes the file, {:.3f} ms; log_append {:.3f} ms per entry "
               "on the disk (median of {}, the slowest {:.3f} ms){}; a plain append of the same line, left in the "
               "cache, {:.3f} ms\n",
               folder, first, median(logged), appends, *std::max_element(logged.begin(), logged.end()),
               saved ? "" : " (not saved: " + log.save_error + ")", median(plain));
    log_bench_at_once(folder);
    (void)remove_folder_tree(folder);
}
