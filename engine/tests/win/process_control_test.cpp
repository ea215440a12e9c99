// The process controls through Windows' own calls, under Wine: a child's current folder and
// elevation, and close requests to a window of this test.
#include "sys/process_control.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actions/operations.h"
#include "base/unicode.h"
#include "child_process.h"
#include "sys/elevation.h"

namespace {

std::optional<std::string> folder_of_child_in(const std::string& folder) {
    RunningChild child(spinner_path(), {spinner_path(), "30"}, folder);
    EXPECT_NE(child.pid(), 0u);
    // Wine fills in a new process's parameters as it starts: they are final once it runs.
    started_identity(child.pid());
    const CheckedProcess reader = open_process_checked(child.pid(), 0, process_query_information | process_vm_read);
    return reader ? read_process_parameters(reader.handle) : std::nullopt;
}

}  // namespace

TEST(ProcessControlWin, CurrentFolderOfAChild) {
    struct Case {
        std::string given;
        std::string read;
    };
    const Case cases[] = {
        {"C:\\", "C:\\"},                  // a drive root stays a root
        {"C:\\windows\\", "C:\\windows"},  // given with a trailing backslash
        {"C:\\windows\\system32", "C:\\windows\\system32"},
    };
    for (const Case& c : cases) {
        const auto folder = folder_of_child_in(c.given);
        ASSERT_TRUE(folder.has_value()) << c.given;
        EXPECT_TRUE(ascii_iequals(*folder, c.read)) << *folder;
    }
}

TEST(ProcessControlWin, OwnProcessReadsAsElevatedUnderWine) {
    // Wine runs every program as administrator; the token read gives the same for a child.
    RunningChild child(spinner_path(), {spinner_path(), "30"});
    const CheckedProcess opened = open_process_checked(child.pid(), 0, process_query_limited_information);
    ASSERT_TRUE(opened);
    EXPECT_EQ(process_is_elevated(opened.handle), is_elevated());
}

// Needs a display (xvfb-run); headless Wine cannot create the window and the test is skipped.
// The test's own window stands for another program's: the own pid passed is not ours.
TEST(ProcessControlWin, CloseRequestsGoOnlyToTheProcessIdentified) {
    HWND shown = CreateWindowExW(0, L"STATIC", L"Varnoke close test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!shown) GTEST_SKIP() << "no display to create a window on";
    const ProcessHandle self = open_process_for_query(GetCurrentProcessId());
    const ProcessId id{GetCurrentProcessId(), process_start_time(self).value_or(0)};
    ASSERT_NE(id.start_time, 0u);

    const CloseRequestResult asked = ask_windows_to_close({id}, 0);
    const CloseRequestResult reused = ask_windows_to_close({{id.pid, id.start_time + 1}}, 0);
    const CloseRequestResult own = ask_windows_to_close({id}, id.pid);
    MSG message{};
    while (PeekMessageW(&message, shown, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
    DestroyWindow(shown);

    EXPECT_GE(asked.windows, 1u);
    EXPECT_EQ(asked.posted, asked.windows);
    EXPECT_EQ(reused, CloseRequestResult{});  // a pid reused since the snapshot keeps its windows
    EXPECT_EQ(own, CloseRequestResult{});
}

// The updater's wait for the program it replaces: a running one is waited for until the time is
// up, an ended one at once.
TEST(ProcessControlWin, WaitForProcessEnd) {
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const Result<void> running = wait_for_process_end(child.pid(), 0);
    ASSERT_FALSE(running);
    EXPECT_EQ(running.error().code, static_cast<uint32_t>(WAIT_TIMEOUT));
    const CheckedProcess opened = open_process_checked(child.pid(), 0, process_terminate);
    ASSERT_TRUE(opened);
    ASSERT_EQ(terminate_process(opened.handle, 1), std::nullopt);
    const Result<void> ended = wait_for_process_end(child.pid(), 60'000);
    EXPECT_TRUE(ended) << ended.error().message << " " << ended.error().code;
}
