#include "console/locked_check.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/option_value.h"
#include "console/dump.h"
#include "sys/system.h"

std::string locked_check_text(const LockedResult& result) {
    std::string text = locked_summary_text(result) + "\n";
    for (const HolderRecord& h : result.holders) {
        text += printable(fmt::format("  process {} {} {}", h.pid, h.app_name, holder_kind_text(h.app_type))) + "\n";
        if (result.is_folder) text += printable("    " + held_paths_text(h.paths, result.path)) + "\n";
    }
    return text;
}

int run_locked_check(const std::vector<std::string>& args) {
    const std::string* path = option_value(args, "--locked-check");
    if (!path) return 2;
    const std::string text = locked_check_text(find_locked_files(*path, current_process_id(), always_continue));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}
