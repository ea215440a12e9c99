/*
 * Maps a launch's arguments to one console mode and runs it in the parent's console.
 * find_console_mode scans mode_words in table order and takes the first word present anywhere, so
 * the table order settles conflicts. run_console_mode attaches the console, prepares output and
 * clears the stdout error flag. It then dispatches and turns a zero exit into 1 if output was
 * lost. refuse_console_road uses the same console setup to print one refusal with code 2.
 */
#include "console/console_modes.h"

#include <fmt/format.h>

#include <cstdio>

#include "console/act_command.h"
#include "console/alert_test.h"
#include "console/arguments.h"
#include "console/console_output.h"
#include "console/dump.h"
#include "console/hardware_mode.h"
#include "console/locked_check.h"
#include "console/memtest_mode.h"
#include "console/process_check.h"
#include "console/report_file.h"
#include "console/sensors_download_test.h"
#include "console/sensors_mode.h"
#include "console/speedtest_mode.h"
#include "console/startup_modes.h"
#include "console/trace_test.h"
#include "console/windows_list.h"
#include "settings/admin_options.h"
#include "sys/console.h"
#include "sys/elevation.h"

namespace {

// One dispatch entry; `word` is also the text echoed when the build lacks the mode.
struct ModeWord {
    std::string_view word;
    ConsoleMode mode;
};

// In the order in which they are tried.
constexpr ModeWord mode_words[] = {
    {"--dump", ConsoleMode::Dump},
    {"--alert-test", ConsoleMode::AlertTest},
    {"--trace-test", ConsoleMode::TraceTest},
    {"--hardware", ConsoleMode::Hardware},
    {"--sensors", ConsoleMode::Sensors},
    {"--sensors-download-test", ConsoleMode::SensorsDownloadTest},
    {"--speedtest", ConsoleMode::Speedtest},
    {"--memtest", ConsoleMode::Memtest},
    {"--startup-turn", ConsoleMode::StartupTurn},
    {"--startup-list", ConsoleMode::StartupList},
    {"--locked-check", ConsoleMode::LockedCheck},
    {"--windows-list", ConsoleMode::WindowsList},
    {"--report-file", ConsoleMode::ReportFile},
    {"--nerd-check", ConsoleMode::NerdCheck},
    {"--act", ConsoleMode::ActOrLog},
    {"--log", ConsoleMode::ActOrLog},
};

}  // namespace

std::optional<ConsoleLaunch> find_console_mode(const std::vector<std::string>& args) {
    for (const ModeWord& m : mode_words) {
        // The word comes from the static table, so its string_view stays valid after args is gone.
        if (has_flag(args, m.word)) return ConsoleLaunch{m.mode, m.word};
    }
    return std::nullopt;
}

namespace {

int run_chosen_mode(const ConsoleLaunch& launch, const std::vector<std::string>& args) {
    if (launch.mode == ConsoleMode::Dump) return run_dump(args);
    if (launch.mode == ConsoleMode::StartupList) return run_startup_list(args);
    if (launch.mode == ConsoleMode::StartupTurn) return run_startup_turn(args);
    if (launch.mode == ConsoleMode::NerdCheck) return run_process_check(args);
    if (launch.mode == ConsoleMode::WindowsList) return run_windows_list(args);
    // Only the act command gets the elevation state. Its result is cast to the exit code, which
    // can go past 2 (the help text lists 3 to 6).
    if (launch.mode == ConsoleMode::ActOrLog) return static_cast<int>(run_act_command(args, is_elevated()));
    if (launch.mode == ConsoleMode::Hardware) return run_hardware(args);
    if (launch.mode == ConsoleMode::Sensors) return run_sensors(args);
    if (launch.mode == ConsoleMode::SensorsDownloadTest) return run_sensors_download_test(args);
    if (launch.mode == ConsoleMode::Speedtest) return run_speedtest(args);
    if (launch.mode == ConsoleMode::ReportFile) return run_report_file(args);
    if (launch.mode == ConsoleMode::LockedCheck) return run_locked_check(args);
    // The alert test takes no arguments and uses its default display time.
    if (launch.mode == ConsoleMode::AlertTest) return run_alert_test();
    if (launch.mode == ConsoleMode::TraceTest) return run_trace_test(args);
    if (launch.mode == ConsoleMode::Memtest) return run_memtest(args);
    // Reached only for a ConsoleMode with no branch above; this goes to standard output, not
    // standard error.
    print_out(fmt::format("The {} mode is not in this build of Varnoke.\n", launch.word));
    return 2;
}

}  // namespace

int run_console_mode(const ConsoleLaunch& launch, const std::vector<std::string>& args) {
    attach_parent_console();
    prepare_console_output();
    // Clears any stream error left from before, so that an error is not counted against this mode.
    std::clearerr(stdout);
    const int code = run_chosen_mode(launch, args);
    // A mode that did its work but could not say so (a full disk, a closed pipe) has failed.
    const bool unsaid = standard_output_failed();
    restore_console_output();
    // Example: a mode that returns 0 but whose print failed gives 1; a mode that returns 2 keeps
    // 2.
    return code == 0 && unsaid ? 1 : code;
}

int refuse_console_road(const std::vector<std::string>& refused) {
    attach_parent_console();
    prepare_console_output();
    print_out(refused_road_sentence(refused));
    restore_console_output();
    return 2;
}
