// The program's own helpers (the updater) start with no console window, while a program the user
// starts gets one; Wine shows the difference once it has a display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "scratch_folder.h"
#include "sys/process_facts.h"
#include "sys/process_control.h"

namespace {

// What the helper wrote, once it has written (bounded wait).
std::string console_of_helper(const std::string& file) {
    for (int i = 0; i < 3000; ++i) {
        if (std::string text = read_bytes(file); !text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "no answer";
}

}  // namespace

TEST(ConsoleWindow, HelpersStartWithoutOne) {
    ScratchFolder folder;
    const std::string helper = helper_program("window_helper.exe");
    const std::string hidden = folder.file("hidden.txt");
    const std::string shown = folder.file("shown.txt");
    ASSERT_TRUE(start_hidden_process(helper, quote_command_line({helper, "console", hidden}), std::nullopt));
    ASSERT_TRUE(start_process(helper, quote_command_line({helper, "console", shown}), std::nullopt, false));
    EXPECT_EQ(console_of_helper(hidden), "none");
    EXPECT_EQ(console_of_helper(shown), "window");
}
