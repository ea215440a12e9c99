#pragma once
// The program's argument list and the rule by which options are found in it: each argument
// is compared whole, byte for byte; a flag counts wherever it stands; a valued option takes
// the argument after its first occurrence (option_value, base/option_value.h).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Whether a first argument names the Task Manager ("...\taskmgr.exe", quoted or not, in any
// case): Windows then started this program in its place and passes its path and arguments.
bool is_task_manager_launch(std::string_view first_argument);

// The arguments a launch works with: none at all after a Task Manager launch.
std::vector<std::string> launch_arguments(std::vector<std::string> args);

bool has_flag(const std::vector<std::string>& args, std::string_view word);

// Whether every argument is one of a mode's words, one of its value_options with its value, or
// --data-dir with its folder, which every mode takes; any other word is a mistake that the
// mode's output would hide.
bool only_known_arguments(const std::vector<std::string>& args, std::initializer_list<std::string_view> words,
                          std::initializer_list<std::string_view> value_options = {});

// This program's name as typed in a console: "varnoke.exe" on Windows, "varnoke" on Linux.
std::string_view program_command();

// A console mode's refusal of a missing or wrong argument: "Usage: <program> <usage>" and a line
// feed on standard error (standard output keeps what the mode prints), and the exit code 2.
int refuse_with_usage(std::string_view usage);

// The same with one sentence saying which word was wrong before "Usage:", on the same line.
int refuse_with_usage(std::string_view sentence, std::string_view usage);
