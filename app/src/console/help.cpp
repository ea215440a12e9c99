/*
 * Builds the help text. It has a fixed introduction naming the window launch and the console form
 * with the platform's program name, then one two-line entry per mode_lines row. A closing block
 * covers the --act actions, --data-dir and the exit codes. run_help writes the text straight to
 * standard output and reports a failed write or flush as 1.
 */
#include "console/help.h"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

#include "console/arguments.h"

namespace {

// One mode's entry: its usage as typed after the program name, and a one-line description.
struct HelpLine {
    std::string_view usage;
    std::string_view what;
};

// This order is the printed order and is separate from the dispatch order in console_modes.cpp; a
// mode appears in the help only with a row here.
constexpr HelpLine mode_lines[] = {
    {"--dump [--check]", "the whole PC and every app with its processes; --check adds each program file's signature"},
    {"--nerd-check <pid> [--handles]", "where one process sits, who started it, its threads and modules"},
    {"--windows-list", "every open window with where it is and its state"},
    {"--act <action> --pid <n> [--app] [--yes]", "acts on a process or its whole app, as the window would"},
    {"--act undo --entry <n>", "undoes a logged action"},
    {"--log", "lists the action log with its numbers"},
    {"--startup-list", "what starts with Windows"},
    {"--startup-turn on|off --id <id> --startup-root <key>", "switches one entry, only inside a test key"},
    {"--hardware", "every part of the PC with advice"},
    {"--sensors", "the sensor driver's state and three samples of the live sensors"},
    {"--report-file <file> [--minutes <n>] [--nerd]", "writes the troubleshooting report"},
    {"--locked-check <path>", "which programs hold a file or folder open"},
    {"--memtest", "how fast memory reads, writes and copies"},
    {"--speedtest", "tests the internet speed (goes online)"},
    {"--trace-test [--pid <n>] [--seconds <n>]", "traces file and network activity (administrators only)"},
    {"--alert-test", "shows the notification-area icon's test balloon"},
    {"--sensors-download-test <folder>", "downloads the sensor driver's installer into a test folder and checks it"},
    {"--help", "this text"},
};

}  // namespace

std::string help_text() {
    const std::string_view program = program_command();
    // {0} is used twice, so the program name is passed once; any literal brace added to this text
    // must be doubled for fmt.
    std::string text = fmt::format(
        "Varnoke tells you, in plain English, what runs on your PC and lets you act on it.\n\n"
        "{0} [--page <page>] [--tab <tab>] [--search <text>] [--nerd]\n"
        "    opens the window, at that place when given.\n"
        "{0} <mode>\n"
        "    prints the answer here instead:\n",
        program);
    for (const HelpLine& line : mode_lines) text += fmt::format("  {}\n      {}\n", line.usage, line.what);
    text +=
        "The actions of --act: end, end-tree, pause (with --minutes <n> for a timed pause), resume, lower-priority,\n"
        "restore-priority, limit-cores (with --cores <n>), restore-cores and safe-stop; --dry-run only says what it\n"
        "would do.\n"
        "--data-dir <folder> keeps Varnoke's files in that folder instead of the usual one.\n"
        "Exit codes: 0 done, 1 the job failed, 2 a missing or wrong argument. --act adds 3 not offered, 4 needs\n"
        "--yes, 5 failed on some processes, 6 done but not logged; --startup-turn 3 outside a test key;\n"
        "--speedtest 3 stopped.\n";
    return text;
}

int run_help() {
    const std::string text = help_text();
    // Calls fwrite and fflush directly rather than print_out so that both results can be checked;
    // a short write or a failed flush gives 1.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
