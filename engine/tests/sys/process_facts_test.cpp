#include "sys/process_facts.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "processes/naming.h"
#include "scratch_folder.h"
#include "wait_until.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

TEST(ProcessFacts, CommandLineQuotingAsWindowsSplitsIt) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"/usr/bin/app"}, "/usr/bin/app"},
        {{"C:\\Program Files\\app.exe", "-x"}, "\"C:\\Program Files\\app.exe\" -x"},
        {{"C:\\dir with space\\", "a"}, "\"C:\\dir with space\\\" a"},  // no escapes in the program name
        {{"app", "two words", ""}, "app \"two words\" \"\""},
        {{"app", "say \"hi\""}, "app \"say \\\"hi\\\"\""},
        {{"app", "C:\\path\\"}, "app C:\\path\\"},                   // unquoted: backslashes literal
        {{"app", "C:\\my path\\"}, "app \"C:\\my path\\\\\""},      // doubled before the closing quote
        {{"app", "a\\\\\"b"}, "app \"a\\\\\\\\\\\"b\""},
        {{"app", "tab\there"}, "app \"tab\there\""},
        {{"app", "é ü"}, "app \"é ü\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_command_line(c.args), c.line) << c.line;
}

TEST(ProcessFacts, QuotedCommandLineSplitsBackIntoTheSameArguments) {
    // The Linux stand-in joins /proc's arguments this way; naming splits them again.
    const std::vector<std::vector<std::string>> cases = {
        {"/usr/bin/app", "plain", "two words", "", "say \"hi\"", "C:\\my dir\\", "a\\\\\"b"},
        {"/usr/bin/app", "line\rfeed", "form\ffeed", "no\u00A0break", "wide\u3000space", "next\u2028line"},
        {"/opt/my app/run", "--x"},
        {"/opt/my\u00A0app/run", "--x"},
    };
    for (const auto& args : cases) {
        const std::string line = quote_command_line(args);
        EXPECT_EQ(split_command_line(line), args) << line;
    }
}

// What the reader makes of the text it read from a process: a process still starting gives a
// text of NULs, or none, before its parameters are written.
TEST(ProcessFacts, CommandLineTextNotWrittenYetIsNotKnown) {
    struct Case {
        std::u16string units;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {u"app.exe \"two words\"", "app.exe \"two words\""},
        {u"\"C:\\Programme\\é.exe\" -x", "\"C:\\Programme\\é.exe\" -x"},
        {u"", std::nullopt},
        {std::u16string(23, u'\0'), std::nullopt},
        {std::u16string(u"app.exe\0\0\0", 10), std::nullopt},  // written only in part
    };
    for (const Case& c : cases) EXPECT_EQ(command_line_text(c.units), c.line) << c.units.size();
}

#ifndef _WIN32
// The Linux stand-in's reader over a /proc folder of its own: a program that wrote its title over
// its arguments leaves NULs after them, which are no arguments of its own.
TEST(ProcessFacts, CommandLineOfAProcFolder) {
    struct Case {
        std::string_view cmdline;
        std::optional<std::string> line;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"/usr/bin/app\0-x\0"sv, "/usr/bin/app -x"},
        {"C:\\windows\\system32\\notepad.exe\0note.txt\0\0\0\0\0\0\0\0"sv,
         "C:\\windows\\system32\\notepad.exe note.txt"},
        {"app\0\0two words\0\0\0"sv, "app \"\" \"two words\""},  // an empty argument inside stays
        {"app\0-x"sv, "app -x"},                                      // no NUL after the last
        {"\0\0\0\0"sv, std::nullopt},
        {""sv, std::nullopt},
    };
    for (const Case& c : cases) {
        ScratchFolder proc;
        write_bytes(proc.file("cmdline"), c.cmdline);
        const ProcessHandle process(open(proc.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(process);
        EXPECT_EQ(process_command_line(process), c.line) << c.line.value_or("none");
    }
}
#endif

// An ended child tells the code it exited with, and reading it does not take the child's end
// from its own waiter; a running one reads as still active (259).
TEST(ProcessFactsLive, ExitCodeOfAnEndedChild) {
    const std::string program = spinner_path();
    ChildProcess ended(program, {"--exit", "42"});
    ASSERT_TRUE(ended.started());
    std::optional<uint32_t> code;
    wait_until([&] {
        code = process_exit_code(open_process_for_query(ended.pid()));
        return code.value_or(259) != 259;
    });
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ended.wait(), 42);

    RunningChild running(program, {program, "30"});
    const ProcessId id = started_identity(running.pid());
    ASSERT_NE(id.start_time, 0u);
    const ProcessHandle kept = open_process_started_at(id.pid, id.start_time);
    ASSERT_TRUE(kept);
    EXPECT_EQ(process_exit_code(kept), 259u);
    // A start time of another process (the pid reused) keeps nothing; 0 takes whatever runs.
    EXPECT_FALSE(open_process_started_at(id.pid, id.start_time + 1));
    EXPECT_TRUE(open_process_started_at(id.pid, 0));
    EXPECT_FALSE(process_exit_code(ProcessHandle()));
}
