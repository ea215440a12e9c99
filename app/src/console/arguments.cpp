/*
 * Console modes use these helpers together. only_known_arguments first rejects any unexpected
 * word. has_flag then tests flags by exact comparison of whole arguments. A refusal goes through
 * refuse_with_usage, which writes to standard error and yields 2. launch_arguments empties the
 * list when the first argument is the Task Manager's path.
 */
#include "console/arguments.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "base/option_value.h"
#include "base/unicode.h"

bool is_task_manager_launch(std::string_view first_argument) {
    std::string_view name = first_argument;
    while (!name.empty() && name.front() == '"') name.remove_prefix(1);
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    const std::string lower = unicode_lower(name);
    // Only the suffix is compared, so any folder matches, and lower-casing lets "TaskMgr.EXE"
    // match too.
    return std::string_view(lower).ends_with("taskmgr.exe");
}

std::vector<std::string> launch_arguments(std::vector<std::string> args) {
    if (!args.empty() && is_task_manager_launch(args.front())) args.clear();
    return args;
}

bool has_flag(const std::vector<std::string>& args, std::string_view word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

bool only_known_arguments(const std::vector<std::string>& args, std::initializer_list<std::string_view> words,
                          std::initializer_list<std::string_view> value_options) {
    const auto among = [](std::initializer_list<std::string_view> list, const std::string& arg) {
        return std::find(list.begin(), list.end(), arg) != list.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" || among(value_options, args[i])) {
            // The increment skips the value, so a value that happens to be a flag word is never
            // checked; a valued option last in the list fails.
            if (++i == args.size()) return false;  // its value is missing
        } else if (!among(words, args[i])) {
            return false;
        }
    }
    return true;
}

std::string_view program_command() {
#ifdef _WIN32
    return "varnoke.exe";
#else
    return "varnoke";
#endif
}

int refuse_with_usage(std::string_view usage) { return refuse_with_usage("", usage); }

int refuse_with_usage(std::string_view sentence, std::string_view usage) {
    const std::string line =
        fmt::format("{}{}Usage: {} {}\n", sentence, sentence.empty() ? "" : " ", program_command(), usage);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return 2;
}
