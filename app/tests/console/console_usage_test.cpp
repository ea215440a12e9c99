// A console mode given a missing or wrong argument ends with code 2, prints nothing on standard
// output and says its one-line usage on standard error, before it reads anything of the PC.
#include <gtest/gtest.h>

#include <functional>

#include "console/console_modes.h"
#include "console/dump.h"
#include "console/locked_check.h"
#include "console/process_check.h"
#include "console/report_file.h"
#include "console/startup_modes.h"
#include "console/trace_test.h"

namespace {

#ifdef _WIN32
// The name each usage line gives for the program, with the .exe extension only in the Windows
// build.
const std::string usage_program = "varnoke.exe";
#else
const std::string usage_program = "varnoke";
#endif

}  // namespace

// Calls each mode's entry point directly in this process, so the exact exit code and both streams'
// text are seen without starting a child.
TEST(ConsoleUsage, WrongArgumentsSayTheUsageOnStandardError) {
    using Mode = std::function<int(const std::vector<std::string>&)>;
    // Each lambda wraps one entry point so that all of them fit one std::function type and a case
    // can name the one it calls.
    const Mode nerd_check = [](const auto& args) { return run_process_check(args); };
    const Mode locked_check = [](const auto& args) { return run_locked_check(args); };
    const Mode startup_turn = [](const auto& args) { return run_startup_turn(args); };
    const Mode report = [](const auto& args) { return run_report_file(args); };
    const Mode dump = [](const auto& args) { return run_dump(args); };
    const Mode trace = [](const auto& args) { return run_trace_test(args); };
    // As the program's main function runs it.
    const Mode console = [](const auto& args) { return run_console_mode(*find_console_mode(args), args); };
    // Usage tails shared by several refused cases; each is the text that follows the program name
    // on the single usage line.
    const std::string nerd_usage = "--nerd-check <pid> [--handles]";
    const std::string turn_usage = "--startup-turn on|off --id <id> --startup-root <key>";
    const std::string report_usage = "--report-file <file> [--minutes <n>] [--nerd] [--data-dir <folder>]";
    const std::string act_usage = "--act <action> --pid <n> [--app] [--yes] [--data-dir <folder>]";
    const std::string log_usage = "--log [--data-dir <folder>]";
    const std::string speed_usage =
        "--speedtest [--speedtest-host <host>] [--speedtest-stop-after <seconds>] [--data-dir <folder>]";
    // Each case pairs an entry point, the arguments it gets and the usage tail expected. The cases
    // cover a missing value, a value that is not a number, a negative pid, an unknown on/off word,
    // an extra word, an empty or blank folder, and a value that is another option's name.
    const struct {
        Mode mode;
        std::vector<std::string> args;
        std::string usage;
    } cases[] = {
        {nerd_check, {"--nerd-check"}, nerd_usage},
        {nerd_check, {"--nerd-check", "abc"}, nerd_usage},
        {nerd_check, {"--nerd-check", "-1"}, nerd_usage},
        {locked_check, {"--locked-check"}, "--locked-check <path>"},
        {startup_turn, {"--startup-turn"}, turn_usage},
        {startup_turn, {"--startup-turn", "maybe", "--id", "x"}, turn_usage},
        {startup_turn, {"--startup-turn", "on"}, turn_usage},
        {report, {"--report-file"}, report_usage},
        {report, {"--report-file", "never-written.txt", "--minutes", "abc"}, report_usage},
        {dump, {"--dump", "extra"}, "--dump [--check]"},
        {dump, {"--check", "--dump", "--windows-list"}, "--dump [--check]"},
        {trace, {"--trace-test", "--pid", "x"}, "--trace-test [--pid <n>] [--seconds <n>]"},
        // The modes without arguments of their own take --data-dir alone.
        {console, {"--sensors", "extra"}, "--sensors"},
        {console, {"--data-dir", "d", "--sensors", "--nerd"}, "--sensors"},
        {console, {"--hardware", "extra"}, "--hardware"},
        {console, {"--windows-list", "--check"}, "--windows-list"},
        {console, {"--log", "extra"}, log_usage},
        {console, {"--log", "--data-dir", "d", "--nerd"}, log_usage},
        {console, {"--log", "--data-dir"}, log_usage},
        {console, {"--log", "--data-dir", ""}, log_usage},
        {console, {"--pid", "1", "--act"}, act_usage},
        {console, {"--act", "pause", "--pid", "1", "--data-dir", ""}, act_usage},
        {console, {"--act", "undo", "--entry", "1", "--data-dir"}, act_usage},
        {console, {"--memtest", "--data-dir", ""}, "--memtest [--data-dir <folder>]"},
        {console, {"--speedtest", "--data-dir"}, speed_usage},
        {console, {"--speedtest", "--x"}, speed_usage},
        {console, {"--speedtest", "--speedtest-host", "h", "--speedtest-stop-after"}, speed_usage},
        {console, {"--speedtest", "--speedtest-stop-after", "1", "extra"}, speed_usage},
        {console, {"--memtest", "extra"}, "--memtest [--data-dir <folder>]"},
        {console, {"--report-file", "never-written.txt", "--data-dir", ""}, report_usage},
        // A folder or file named by another option or by spaces alone is a forgotten value.
        {console, {"--act", "end", "--data-dir", "--pid", "1"}, act_usage},
        {console, {"--act", "end", "--pid", "1", "--data-dir", " "}, act_usage},
        {console, {"--log", "--data-dir", "--log"}, log_usage},
        {console, {"--memtest", "--data-dir", "--log"}, "--memtest [--data-dir <folder>]"},
        {console, {"--report-file", "--nerd"}, report_usage},
        {console, {"--report-file", "  "}, report_usage},
    };
    // Standard output must stay empty, so a mode that printed anything before refusing fails here
    // even when it returns the right code.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Both streams are captured around the single call, and the captures are read back before
        // the next case starts.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = c.mode(c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2);
        EXPECT_EQ(out, "");
        // The whole of standard error must equal one usage line ending in one newline; any extra
        // message or changed spacing fails the case.
        EXPECT_EQ(error, "Usage: " + usage_program + " " + c.usage + "\n");
    }
}
