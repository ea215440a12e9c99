// Helper program of the action-log tests; the tests start several copies at once.
//   log_stress_child append <folder> <tag> <count> <pause_ms> [<still_ms> <most_ms>]
//       appends count entries to <folder>/actions.log, resting between 0 and 2 * pause_ms
//       milliseconds after each, then writes <folder>/report-<tag>.txt with one line per entry:
//       its number, the id it holds at the end, 1 when it was not saved when appended, and 1
//       when it is still not saved at the end. Waits for the lock as the program does, or as
//       still_ms and most_ms say (LogLockWait).
//   log_stress_child hold <folder>
//       holds the log's lock file, makes <folder>/held, and lets go once <folder>/release exists.
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "actions/log.h"
#include "sys/clock.h"
#include "sys/console.h"
#include "sys/env.h"
#include "sys/files.h"

namespace {

int append(const std::string& folder, const std::string& tag, int count, int pause_ms,
           std::optional<LogLockWait> wait) {
    ActionLog log = load_action_log(join_path(folder, "actions.log"));
    if (wait) log.lock_wait = *wait;
    std::minstd_rand random(static_cast<unsigned>(std::hash<std::string>()(tag)));
    std::uniform_int_distribution<int> rest(0, 2 * pause_ms);
    std::vector<std::pair<uint64_t, bool>> given;  // id, not saved
    for (int i = 0; i < count; ++i) {
        LogEntry entry;
        entry.when = file_time_now();
        entry.action = LogAction{ActionKind::LowerPriority, 0};
        entry.name = tag;
        entry.image = "stress.exe";
        entry.pids = {ProcessId{static_cast<uint32_t>(i + 1), 133'485'408'000'000'000ULL}};
        entry.total = 1;
        entry.text = fmt::format("{} #{}", tag, i);
        entry.note = "Lowered.\tTab, \\ and\nline end inside.";
        const uint64_t id = log_append(log, std::move(entry));
        given.emplace_back(id, log.not_saved);
        if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rest(random)));
    }
    // An entry kept in memory moves to a free id when a later append writes it: report the id
    // each entry holds now.
    std::string report;
    for (size_t i = 0; i < given.size(); ++i) {
        const uint64_t id = log_current_id(log, given[i].first);
        report += fmt::format("{}\t{}\t{}\t{}\n", i, id, given[i].second ? 1 : 0, log.unsaved_ids.contains(id) ? 1 : 0);
    }
    return write_file_atomically(join_path(folder, "report-" + tag + ".txt"), report) ? 0 : 2;
}

int hold(const std::string& folder) {
    Result<FileLock> lock = try_lock_file(join_path(folder, "actions.lock"));
    if (!lock) return 3;
    if (!write_file_atomically(join_path(folder, "held"), "")) return 4;
    while (!file_stamp(join_path(folder, "release"))) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = program_arguments(argc, argv);  // UTF-8 on Windows too
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "append" && args.size() == 5)
        return append(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), std::nullopt);
    if (mode == "append" && args.size() == 7) {
        const LogLockWait wait{static_cast<uint32_t>(std::stoul(args[5])), static_cast<uint32_t>(std::stoul(args[6]))};
        return append(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), wait);
    }
    if (mode == "hold" && args.size() == 2) return hold(args[1]);
    return 1;
}
