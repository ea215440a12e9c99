// The program's own helpers (the updater) start with no console window, while a program the user
// starts gets one; Wine shows the difference once it has a display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "child_process.h"
#include "scratch_folder.h"
#include "sys/process_facts.h"
#include "sys/elevation.h"
#include "sys/process_control.h"
#include "sys/win.h"
#include "wait_until.h"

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

// Started as the user, a helper is the desktop shell's child (so it has the shell's rights, not
// ours) and still has no console window. Wine's desktop has no shell window: a helper stands in.
TEST(ConsoleWindow, HelpersStartedAsTheUserAreTheShellsChildrenWithoutOne) {
    ScratchFolder folder;
    const std::string helper = helper_program("window_helper.exe");
    ASSERT_EQ(GetShellWindow(), nullptr) << "a shell window is there already";
    RunningChild shell(helper, {helper, "shell"});
    ASSERT_TRUE(wait_until([] { return GetShellWindow() != nullptr; }));
    DWORD shell_pid = 0;
    GetWindowThreadProcessId(GetShellWindow(), &shell_pid);
    ASSERT_EQ(shell_pid, shell.pid());

    const std::string written = folder.file("parent.txt");
    const Result<uint32_t> started =
        start_hidden_process(helper, quote_command_line({helper, "parent", written}), std::nullopt, true);
    ASSERT_TRUE(started) << started.error().message << " " << started.error().code;
    EXPECT_EQ(console_of_helper(written), "none " + std::to_string(shell.pid()));

    // Wine runs every program as administrator, the shell too, as Windows does with UAC turned
    // off: an elevated copy starts its helpers as the shell's children all the same.
    ASSERT_TRUE(is_elevated());
    const std::string as_user_file = folder.file("as-user.txt");
    const Result<uint32_t> as_user =
        start_helper_as_user(helper, quote_command_line({helper, "parent", as_user_file}), std::nullopt);
    ASSERT_TRUE(as_user) << as_user.error().message << " " << as_user.error().code;
    EXPECT_EQ(console_of_helper(as_user_file), "none " + std::to_string(shell.pid()));
}
