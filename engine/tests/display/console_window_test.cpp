// The program's own helpers (the updater) start with no console window, while a program the user
// starts gets one; Wine shows the difference once it has a display. What this program starts
// for the user (a helper as the user, a program ended and started again) is the desktop shell's
// child, not ours.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "actions/act_and_log.h"
#include "actions/log.h"
#include "actions/undo.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sys/process_facts.h"
#include "sys/elevation.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/program_file.h"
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

// Ends the process with this pid, if it still runs.
void end_process(uint32_t pid) {
    const CheckedProcess process = open_process_checked(pid, 0, process_terminate);
    if (process) (void)terminate_process(process.handle, 1);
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

// "Start again" after an End, through the engine's own road: the program started again is the
// desktop shell's child, whichever rights it gets, so it is not listed in this program's line.
TEST(StartAgain, TheProgramIsTheShellsChildNotOurs) {
    ScratchFolder folder;
    const std::string helper = helper_program("window_helper.exe");
    ASSERT_EQ(GetShellWindow(), nullptr) << "a shell window is there already";
    RunningChild shell(helper, {helper, "shell"});
    ASSERT_TRUE(wait_until([] { return GetShellWindow() != nullptr; }));
    const std::string shell_parent = "window " + std::to_string(shell.pid());

    const std::string written = folder.file("parent.txt");
    const std::string command_line = quote_command_line({helper, "parent-stays", written});
    const Result<uint32_t> first = start_process(helper, command_line, std::nullopt, false);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(console_of_helper(written), "window " + std::to_string(GetCurrentProcessId()));

    ActionLog log = load_action_log(folder.file("actions.log"));
    ActionContext context{log};
    context.own_pid = GetCurrentProcessId();
    context.elevated = is_elevated();
    context.ops = system_action_ops();
    const ProcessId id = process_identity(*first);
    const ActionSummary ended =
        act_and_log(context, ActionKind::End, 0, "Helper", "window_helper.exe", {id}, id, std::nullopt);
    ASSERT_EQ(ended.done, 1u) << ended.note;
    const auto* start = std::get_if<UndoStart>(&ended.undo);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->file, read_file_identity(helper));
    ASSERT_TRUE(wait_until([&] { return still_running({id}).empty(); }));
    ASSERT_TRUE(remove_file(written));

    const std::optional<ActionSummary> again = undo_entry(context, ended.id, std::nullopt, false);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->done, 1u) << again->note;
    // Under Wine the shell runs elevated too, as Windows' does with UAC turned off: the user's
    // programs hold these rights already, so nothing is withheld.
    EXPECT_EQ(again->note, "Started again.");
    EXPECT_EQ(console_of_helper(written), shell_parent);
    end_process(log.entries.back().pids.front().pid);

    // With this program's own rights (on Windows: the file ended, which the user cannot change),
    // under the shell all the same.
    ASSERT_TRUE(remove_file(written));
    const Result<uint32_t> own = start_under_shell(helper, command_line, std::nullopt, true);
    ASSERT_TRUE(own) << own.error().message << " " << own.error().code;
    EXPECT_EQ(console_of_helper(written), shell_parent);
    end_process(*own);
}
