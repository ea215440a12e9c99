#include "processes/program_windows.h"

#include <gtest/gtest.h>

#include "sys/win.h"

// Without a display Wine may list no windows; with one, every listed window has its handle
// and every program window a process.
TEST(ProgramWindowsOnWindows, ReadsEveryTopLevelWindow) {
    const auto all = read_top_level_windows(WindowScope::All);
    const auto visible = read_top_level_windows(WindowScope::Visible);
    EXPECT_LE(visible.size(), all.size() + 1);  // a window may appear between the two reads
    for (const WindowReading& w : all) EXPECT_NE(w.hwnd, 0u);
    for (const WindowReading& w : visible) {
        const auto p = program_window_info(w);
        if (p) {
            EXPECT_NE(p->pid, 0u);
        }
    }
    const WindowWalk walk = walk_windows();
    for (const auto& [pid, titles] : walk.titles) EXPECT_FALSE(titles.empty());
}

// Needs a display (xvfb-run); headless Wine cannot create the window and the test is skipped.
TEST(ProgramWindowsOnWindows, FindsOwnWindowUnderOwnProcess) {
    HWND shown = CreateWindowExW(0, L"STATIC", L"  Varnoke walk test  ", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!shown) GTEST_SKIP() << "no display to create a window on";
    HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"Varnoke tool window", WS_OVERLAPPED | WS_VISIBLE, 10,
                                10, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    const WindowWalk walk = walk_windows();
    DestroyWindow(tool);
    DestroyWindow(shown);

    const auto own = walk.titles.find(GetCurrentProcessId());
    ASSERT_NE(own, walk.titles.end());
    EXPECT_EQ(own->second, (std::vector<std::string>{"Varnoke walk test"}));
    for (const HungThread& h : walk.hung) EXPECT_NE(h.pid, GetCurrentProcessId());
}
