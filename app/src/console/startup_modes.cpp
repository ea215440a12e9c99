/*
 * Builds the text and exit codes for the startup console modes. startup_list_text lays out the
 * three groups that group_startup_items gives. startup_turn checks its arguments step by step
 * before switching one entry through the StartupSystem it is handed. Both modes read their keys
 * from startup_console_keys, so --startup-root points them at a test key. The run_ functions
 * supply the real system, clock and elevation, and print the result.
 */
#include "console/startup_modes.h"

#include <fmt/format.h>


#include "base/option_value.h"
#include "base/unicode.h"
#include "console/arguments.h"
#include "console/console_output.h"
#include "startup/startup_list.h"
#include "startup/startup_page.h"
#include "startup/startup_switch.h"
#include "sys/clock.h"
#include "sys/elevation.h"

namespace {

// Prints the text and passes the code through, so a mode can do both in one return.
int print(const std::string& text, int code) {
    print_out(text);
    return code;
}

void add_group(std::string& out, std::string_view title, const std::vector<const StartupItem*>& group) {
    out += fmt::format("\n== {} ({}) ==\n", title, group.size());
    for (const StartupItem* item : group) {
        // The maker is appended after a comma only when it is present and not blank.
        const bool has_company = item->company && !trim_white_space(*item->company).empty();
        out += fmt::format("{:<4} {:<40} {}{}\n", item->on ? "on" : "off", startup_display_name(item->name),
                           startup_kind_caption(*item), has_company ? ", " + *item->company : std::string());
        out += fmt::format("     id: {}\n", item->id);
    }
}

}  // namespace

std::string startup_list_text(const std::vector<StartupItem>& items) {
    const StartupGroups groups = group_startup_items(items);
    std::string out;
    add_group(out, "Starts when you sign in", groups.programs);
    add_group(out, "Services that start with Windows", groups.services);
    add_group(out, "Part of Windows", groups.windows_own);
    return out;
}

StartupKeys startup_console_keys(const std::vector<std::string>& args) {
    const std::string* root = option_value(args, "--startup-root");
    return root ? startup_key_paths(*root) : startup_run_keys();
}

StartupTurnOutcome startup_turn(const std::vector<std::string>& args, bool elevated, uint64_t now,
                                const StartupSystem& system) {
    const std::string* state = option_value(args, "--startup-turn");
    // Code 2 with empty text marks a missing or wrong argument, and run_startup_turn turns exactly
    // that pair into the usage line; only "on" and "off" are accepted, with case as written.
    if (!state || (*state != "on" && *state != "off")) return {"", 2};
    const std::string* id = option_value(args, "--id");
    if (!id) return {"", 2};
    const StartupKeys keys = startup_console_keys(args);
    // Keys that are not a test key are refused before the id is even parsed.
    if (!keys.test) {
        return {"Only with --startup-root <a test key under HKCU>: the command line never changes the real startup.\n",
                3};
    }
    const std::optional<StartupTarget> target = parse_startup_id(*id);
    if (!target) return {"That is not an entry's id. --startup-list prints them.\n", 2};
    // Even a well-formed id is left alone unless its entry lies under the test key.
    if (!is_under_test_key(keys, *target)) return {"That entry is outside the test key, so it is left alone.\n", 3};
    if (!system.lists_present()) return {fmt::format("{}\n", no_startup_lists_text), 1};

    const bool on = *state == "on";
    const StartupSwitchResult result = switch_startup_item(*target, on, now, system);
    if (!result.ok()) {
        return {fmt::format("{} (error {})\n", startup_failure_note(result.error, elevated), result.error), 1};
    }
    // On success, the entry's previous registry value is shown after the confirmation.
    return {fmt::format("{} Before: {}\n", on ? "Turned on." : "Turned off.", registry_value_text(*result.before)), 0};
}

int run_startup_list(const std::vector<std::string>& args) {
    // Without startup lists, the groups of Windows' kind would all be empty.
    if (!startup_lists_present()) return print(fmt::format("{}\n", no_startup_lists_text), 0);
    return print(startup_list_text(list_startup_items(startup_console_keys(args), {})), 0);
}

int run_startup_turn(const std::vector<std::string>& args) {
    const StartupTurnOutcome outcome = startup_turn(args, is_elevated(), file_time_now());
    // A missing or malformed argument has no sentence of its own.
    if (outcome.code == 2 && outcome.text.empty())
        return refuse_with_usage("--startup-turn on|off --id <id> --startup-root <key>");
    return print(outcome.text, outcome.code);
}
