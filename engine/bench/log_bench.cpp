#include "log_bench.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "actions/log.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "yardstick.h"

void log_bench() {
    const std::string folder =
        join_path(env_var("VARNOKE_BENCH_DRIVE_FOLDER").value_or(temp_folder()), "varnoke-bench-log");
    (void)remove_folder_tree(folder);
    if (!create_folders(folder)) {
        fmt::print("action log: {} could not be made, not measured\n", folder);
        return;
    }
    const std::string path = join_path(folder, "actions.log");
    const std::string plain_path = join_path(folder, "plain.log");
    ActionLog log = load_action_log(path);
    LogEntry entry;
    entry.action = LogAction{ActionKind::Pause, 0};
    entry.name = "Notes";
    entry.image = "notes.exe";
    entry.pids = {ProcessId{4242, 133'485'400'000'000'000}};
    entry.total = 1;
    entry.text = "Paused Notes.";
    entry.undo = UndoResume{};
    // The first entry makes the file; the appends follow, below the count at which it is written whole.
    entry.when = file_time_now();
    log_append(log, entry);
    const std::string line = write_log_line(log.entries.back()) + "\n";

    const std::filesystem::path plain_file(std::u8string(plain_path.begin(), plain_path.end()));
    constexpr int appends = 200;
    std::vector<double> logged, plain;
    for (int i = 0; i < appends; ++i) {
        entry.when = file_time_now();
        double start = monotonic_seconds();
        log_append(log, entry);
        logged.push_back((monotonic_seconds() - start) * 1000);
        start = monotonic_seconds();
        std::ofstream(plain_file, std::ios::binary | std::ios::app) << line;
        plain.push_back((monotonic_seconds() - start) * 1000);
    }
    const bool saved = !log.not_saved;
    fmt::print("action log in {}: log_append {:.3f} ms per entry on the disk (median of {}){}; a plain append of the "
               "same line, left in the cache, {:.3f} ms\n",
               folder, median(logged), appends, saved ? "" : " (not saved: " + log.save_error + ")", median(plain));
    (void)remove_folder_tree(folder);
}
