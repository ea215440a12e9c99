/*
 * Tests how the program turns its argument list into a console mode. A first argument naming
 * taskmgr.exe drops every argument. The remaining words are then searched for a mode's word, and
 * named options are looked up by exact, case-sensitive match. mode_of chains launch_arguments into
 * find_console_mode as a launch does, so the dispatch cases exercise both steps together.
 */
#include "console/arguments.h"

#include <gtest/gtest.h>

#include "base/option_value.h"
#include "console/console_modes.h"

namespace {

using Args = std::vector<std::string>;

// Returns nullopt both when no mode word is found and when the Task Manager check emptied the
// list, so those two outcomes look alike here.
std::optional<ConsoleMode> mode_of(const Args& args) {
    const auto launch = find_console_mode(launch_arguments(args));
    return launch ? std::optional(launch->mode) : std::nullopt;
}

}  // namespace

TEST(Arguments, TaskManagerLaunchDropsEveryArgument) {
    struct Case {
        const char* first;
        bool task_manager;
    };
    // A match needs the whole file name taskmgr.exe, in any letter case and with quotes around it,
    // either bare or after a folder; a shortened name, a missing extension or an extra suffix
    // fails, as does an empty first argument.
    const Case cases[] = {
        {"C:\\Windows\\System32\\Taskmgr.exe", true},
        {"\"C:\\WINDOWS\\system32\\TASKMGR.EXE\"", true},
        {"\"\"taskmgr.exe\"", true},
        {"TASKMGR.EXE", true},  // the bare name, 11 bytes
        {"askmgr.exe", false},
        {"taskmgr", false},
        {"taskmgr.exe.bak", false},
        {"--dump", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_task_manager_launch(c.first), c.task_manager) << c.first;

    EXPECT_TRUE(launch_arguments({"\"C:\\Windows\\system32\\taskmgr.exe\"", "/7", "--dump"}).empty());
    EXPECT_EQ(launch_arguments({"--dump", "taskmgr.exe"}), (Args{"--dump", "taskmgr.exe"}));  // only the first
    EXPECT_TRUE(launch_arguments({}).empty());
}

TEST(Arguments, ConsoleModeDispatch) {
    struct Case {
        Args args;
        std::optional<ConsoleMode> mode;
    };
    // --dump is chosen even when --alert-test or --memtest comes before it, --trace-test over
    // --act, and --windows-list over --nerd-check; a value such as --hardware after --search still
    // counts as a mode's word.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--dump"}, ConsoleMode::Dump},
        {{"--DUMP"}, std::nullopt},  // words are case-sensitive
        {{"--dump=1"}, std::nullopt},
        {{"--alert-test", "--dump"}, ConsoleMode::Dump},
        {{"--memtest", "--dump"}, ConsoleMode::Dump},
        {{"--act", "x", "--trace-test"}, ConsoleMode::TraceTest},
        {{"--log"}, ConsoleMode::ActOrLog},
        {{"--act", "end", "--pid", "4"}, ConsoleMode::ActOrLog},
        {{"--search", "--hardware"}, ConsoleMode::Hardware},  // a value can still be a mode's word
        {{"--startup"}, std::nullopt},                        // the window road
        {{"C:\\Windows\\system32\\taskmgr.exe", "--dump"}, std::nullopt},
        {{"--windows-list", "--nerd-check", "4"}, ConsoleMode::WindowsList},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mode_of(c.args), c.mode) << (c.args.empty() ? "(none)" : c.args.front());
    }
    // The found launch also carries the word that matched, here taken from the second position, so
    // a mode's word need not come first.
    EXPECT_EQ(find_console_mode({"x", "--log"})->word, "--log");
}

TEST(Arguments, OptionLookup) {
    // --search appears twice to show that the lookup stops at the first match, and --last ends the
    // list to show an option with nothing after it.
    const Args args = {"--page", "--search", "word", "--flag", "--search", "later", "--last"};
    EXPECT_TRUE(has_flag(args, "--flag"));
    EXPECT_FALSE(has_flag(args, "--FLAG"));
    ASSERT_TRUE(option_value(args, "--page"));
    EXPECT_EQ(*option_value(args, "--page"), "--search");  // whatever follows it
    EXPECT_EQ(*option_value(args, "--search"), "word");    // the first occurrence only
    EXPECT_FALSE(option_value(args, "--last"));            // the last argument has no value
    EXPECT_FALSE(option_value(args, "--missing"));
}
