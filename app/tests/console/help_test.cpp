// --help prints how to start the program, on the console road whatever else the line holds.
#include "console/help.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "console/console_modes.h"

TEST(Help, PrintsTheHelpAndExitsZero) {
    const std::vector<std::string> lines[] = {
        {"--help"},
        {"--dump", "--help"},
        {"--page", "system", "--help"},
        {"--help", "--data-dir", ""},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(testing::PrintToString(args));
        const std::optional<ConsoleLaunch> launch = find_console_mode(args);
        ASSERT_TRUE(launch);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = run_console_mode(*launch, args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, help_text());
        EXPECT_EQ(error, "");
    }
}

// Each console mode has a line of the help that starts with its word.
TEST(Help, NamesEveryMode) {
    std::set<ConsoleMode> named;
    std::istringstream text(help_text());
    for (std::string line; std::getline(text, line);) {
        if (!line.starts_with("  --")) continue;
        const std::string word = line.substr(2, line.find(' ', 2) - 2);
        const std::optional<ConsoleLaunch> launch = find_console_mode({word});
        ASSERT_TRUE(launch) << word;
        named.insert(launch->mode);
    }
    for (int mode = static_cast<int>(ConsoleMode::Dump); mode <= static_cast<int>(ConsoleMode::Help); ++mode)
        EXPECT_TRUE(named.contains(static_cast<ConsoleMode>(mode))) << "mode " << mode << " is missing from the help";
}
