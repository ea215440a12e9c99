#pragma once
// What bench compares its figures with: the tools a user would pick, run in the same bench, and
// the line each speed goal prints with its verdict.

#include <optional>
#include <string>
#include <vector>

// A tool's run: what it printed and the processor time it and its children used.
struct ToolRun {
    std::string output;
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

// Runs a program found on PATH with these arguments, its output captured (with its error output
// when asked, else that is dropped); none when it cannot start (not installed, or not on this
// system) or fails.
std::optional<ToolRun> run_tool(const std::vector<std::string>& arguments, bool with_errors = false);

// The processor time this thread has used, in seconds; this process's, where a thread's is not
// kept.
double thread_cpu_seconds();
double process_cpu_seconds();

double median(std::vector<double> values);

// One speed goal: the figure against its yardstick as a ratio, and whether the ratio meets the
// goal (at least or at most the goal's ratio). Printed at once and again in the closing table.
enum class GoalSide { AtLeast, AtMost };
// A unit of "%" prints the figure as a percentage instead of a ratio.
void speed_goal(const std::string& what, const std::string& figures, std::optional<double> ratio, GoalSide side,
                double goal, const char* unit = "x");

// The closing table of every goal met or missed in this run.
void print_speed_goals();
