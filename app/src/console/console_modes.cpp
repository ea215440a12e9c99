#include "console/console_modes.h"

#include <fmt/format.h>

#include <cstdio>

#include "console/arguments.h"
#include "console/dump.h"
#include "console/locked_check.h"
#include "console/process_check.h"
#include "sys/console.h"

namespace {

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
        if (has_flag(args, m.word)) return ConsoleLaunch{m.mode, m.word};
    }
    return std::nullopt;
}

int run_console_mode(const ConsoleLaunch& launch, const std::vector<std::string>& args) {
    attach_parent_console();
    prepare_console_output();
    if (launch.mode == ConsoleMode::Dump) return run_dump(args);
    if (launch.mode == ConsoleMode::NerdCheck) return run_process_check(args);
    if (launch.mode == ConsoleMode::LockedCheck) return run_locked_check(args);
    const std::string message = fmt::format("The {} mode is not in this build of Varnoke.\n", launch.word);
    std::fwrite(message.data(), 1, message.size(), stdout);
    return 2;
}
