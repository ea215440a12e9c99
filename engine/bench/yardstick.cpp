/*
 * Runs outside tools as child processes with their output piped back and their processor and wall
 * time measured, reads this thread's and process's processor clocks, takes medians, and records
 * speed goals. Each speed_goal call prints its verdict at once and appends a GoalLine to one list
 * that lives for the whole run. print_speed_goals later reads that list for the closing table, in
 * the order the goals were recorded. On Windows run_tool always gives none.
 */
#include "yardstick.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "sys/clock.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

// measured is false when no ratio was given; met is set only for a measured goal, so an unmeasured
// goal is never counted as met.
struct GoalLine {
    std::string text;
    bool met = false;
    bool measured = false;
};

// A function-local static, built on first use and never cleared, shared by speed_goal and
// print_speed_goals.
std::vector<GoalLine>& goal_lines() {
    static std::vector<GoalLine> lines;
    return lines;
}

}  // namespace

#ifdef _WIN32
std::optional<ToolRun> run_tool(const std::vector<std::string>&, bool) { return std::nullopt; }
#else
namespace {
double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }
}  // namespace

std::optional<ToolRun> run_tool(const std::vector<std::string>& arguments, bool with_errors) {
    if (arguments.empty()) return std::nullopt;
    // One pipe carries standard output and, when with_errors is set, error output too; the child's
    // copies of both pipe ends are closed so only the duplicated descriptors stay open in it.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    if (with_errors) posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = monotonic_seconds();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading, else read would never reach end of file
    // while the parent itself still holds a writer.
    close(pipe_ends[1]);
    ToolRun run;
    if (spawned == 0) {
        char chunk[4096];
        // Reads until read returns 0 at end of file; an interrupted read is retried, and any other
        // error stops with whatever was read so far.
        for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) != 0;) {
            if (n > 0) run.output.append(chunk, static_cast<size_t>(n));
            else if (errno != EINTR) break;
        }
    }
    // The read end is closed before a failed spawn returns none, so that path leaves no descriptor
    // open.
    close(pipe_ends[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and fills usage with its user and system time; it is retried when
    // interrupted, and any other error gives none.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    // Wall time runs from before the spawn until the child is reaped, so it includes start-up and
    // the whole read.
    run.wall_seconds = monotonic_seconds() - start;
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;  // 127: not installed
    return run;
}
#endif

double thread_cpu_seconds() {
    timespec t{};
#ifdef CLOCK_THREAD_CPUTIME_ID
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
#endif
    return process_cpu_seconds();
}

double process_cpu_seconds() {
    timespec t{};
#ifdef CLOCK_PROCESS_CPUTIME_ID
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
#endif
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Sorts a copy: {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void speed_goal(const std::string& what, const std::string& figures, std::optional<double> ratio, GoalSide side,
                double goal, const char* unit) {
    GoalLine line;
    line.measured = ratio.has_value();
    const bool percent = std::string_view(unit) == "%";
    // With unit "%" a ratio of 0.035 shows as "3.50%"; otherwise 1.5 shows as "1.50x".
    const auto shown = [&](double value) { return percent ? fmt::format("{:.2f}%", value * 100) : fmt::format("{:.2f}x", value); };
    const std::string wanted = fmt::format("{} {}", side == GoalSide::AtLeast ? "at least" : "at most", shown(goal));
    if (!ratio) {
        line.text = fmt::format("{}: {} (goal {}): not measured", what, figures, wanted);
    } else {
        // A ratio exactly equal to the goal meets it on either side.
        line.met = side == GoalSide::AtLeast ? *ratio >= goal : *ratio <= goal;
        line.text = fmt::format("{}: {}: {} (goal {}): {}", what, figures, shown(*ratio), wanted, line.met ? "met" : "MISSED");
    }
    fmt::print("  goal {}\n", line.text);
    goal_lines().push_back(std::move(line));
}

void print_speed_goals() {
    const std::vector<GoalLine>& lines = goal_lines();
    if (lines.empty()) return;
    const auto met = std::count_if(lines.begin(), lines.end(), [](const GoalLine& l) { return l.met; });
    fmt::print("\nSpeed goals: {} of {} met\n", met, lines.size());
    // An unmeasured goal prints "[  --  ]" and, with met false, is not counted among those met.
    for (const GoalLine& line : lines) fmt::print("  {} {}\n", line.met ? "[met]   " : line.measured ? "[MISSED]" : "[  --  ]", line.text);
}
