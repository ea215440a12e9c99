/*
 * Answers --locked-check. find_locked_files lists the processes holding a path, and their names
 * come from the process list only when some holder lacks one. locked_check_text prints a summary,
 * one line per holder and, for a folder, the held paths.
 */
#include "console/locked_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/option_value.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/console_output.h"
#include "sys/process_list.h"
#include "sys/system.h"

std::string locked_check_text(const LockedResult& result, const std::unordered_map<uint32_t, std::string>& names,
                              OwnSystem system) {
    std::string text = locked_summary_text(result, system) + "\n";
    for (const HolderRecord& h : result.holders) {
        std::string name = h.app_name;
        if (name.empty()) {
            const auto named = names.find(h.pid);
            // Name order: the holder's app name, then a non-empty process-list name for its pid,
            // then the system's text for an unnamed holder.
            name = named != names.end() && !named->second.empty() ? named->second : std::string(unnamed_holder_text(system));
        }
        // The whole line goes through printable, since names and paths come from other programs.
        text += printable(fmt::format("  process {} {} {}", h.pid, name, holder_kind_text(h.app_type))) + "\n";
        if (result.is_folder) text += printable("    " + held_paths_text(h.paths, result.path)) + "\n";
    }
    return text;
}

int run_locked_check(const std::vector<std::string>& args) {
    // An empty path names nothing to look at.
    const std::string* path = path_option_value(args, "--locked-check");
    if (!path) return refuse_with_usage("--locked-check <path>");
    const LockedResult result = find_locked_files(*path, current_process_id(), always_continue);
    // Holders found only by the per-file query come without a name; the process list gives it.
    std::unordered_map<uint32_t, std::string> names;
    // The process list is read only when some holder has no app name.
    if (std::any_of(result.holders.begin(), result.holders.end(), [](const HolderRecord& h) { return h.app_name.empty(); })) {
        ProcessListBuffer buffer;
        for (const ProcessReading& p : read_process_list(buffer, std::nullopt).processes)
            if (p.name) names.emplace(p.pid, *p.name);
    }
    const std::string text = locked_check_text(result, names);
    print_out(text);
    return 0;
}
