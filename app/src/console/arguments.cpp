#include "console/arguments.h"

#include <algorithm>

#include "base/unicode.h"

bool is_task_manager_launch(std::string_view first_argument) {
    std::string_view name = first_argument;
    while (!name.empty() && name.front() == '"') name.remove_prefix(1);
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    const std::string lower = unicode_lower(name);
    return std::string_view(lower).ends_with("taskmgr.exe");
}

std::vector<std::string> launch_arguments(std::vector<std::string> args) {
    if (!args.empty() && is_task_manager_launch(args.front())) args.clear();
    return args;
}

bool has_flag(const std::vector<std::string>& args, std::string_view word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}
