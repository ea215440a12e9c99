#include "sys/process_facts.h"

#include <gtest/gtest.h>

#include "processes/naming.h"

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
