// The main window's minimum-size procedure, frame colours and icons on a window the test makes.
// The window's own procedure records the WINDOWPOS it is handed, so the floor is seen as the
// window would get it, whatever the display's size.
#include "sys/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sys/win.h"

namespace {

WINDOWPOS last_seen{};

LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_WINDOWPOSCHANGING && lparam) {
        last_seen = *reinterpret_cast<WINDOWPOS*>(lparam);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_window() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = recording_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VarnokeMinSizeTest";
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, L"VarnokeMinSizeTest", L"Varnoke", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// What the window's own procedure is handed for a change of the size and flags given.
WINDOWPOS handed_on(HWND window, int cx, int cy, UINT flags) {
    WINDOWPOS pos{};
    pos.hwnd = window;
    pos.cx = cx;
    pos.cy = cy;
    pos.flags = flags;
    last_seen = {};
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    return last_seen;
}

}  // namespace

TEST(MainWindow, MinimumSizeOnlyForTheSubclassedWindowsResizes) {
    const HWND window = make_window();
    if (!window) GTEST_SKIP() << "no display for windows";
    const HWND dialog = make_window();
    ASSERT_TRUE(install_min_size_procedure(window));
    EXPECT_FALSE(install_min_size_procedure(dialog));  // once per run

    // The outer size of a 1000 x 580 client area at 96 DPI for the window's style.
    RECT floor{0, 0, 1000, 580};
    ASSERT_TRUE(AdjustWindowRectEx(&floor, WS_OVERLAPPEDWINDOW, FALSE, 0));
    const int floor_width = floor.right - floor.left, floor_height = floor.bottom - floor.top;
    ASSERT_GT(floor_width, 1000);

    const struct {
        const char* what;
        int cx, cy;
        UINT flags;
        int want_cx, want_cy;
    } cases[] = {
        {"too small", 200, 100, 0, floor_width, floor_height},
        {"narrow only", 300, 2000, 0, floor_width, 2000},
        {"large enough", 1600, 900, 0, 1600, 900},
        {"a move", 10, 10, SWP_NOSIZE, 10, 10},
    };
    for (const auto& c : cases) {
        const WINDOWPOS got = handed_on(window, c.cx, c.cy, c.flags);
        EXPECT_EQ(got.cx, c.want_cx) << c.what;
        EXPECT_EQ(got.cy, c.want_cy) << c.what;
    }
    // Another window of the program has no floor; nor has a maximised one.
    EXPECT_EQ(handed_on(dialog, 200, 100, 0).cx, 200);
    ShowWindow(window, SW_MAXIMIZE);
    ASSERT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZE);
    EXPECT_EQ(handed_on(window, 200, 100, 0).cx, 200);

    // The frame's colours never break the window, whether or not Windows has the attributes.
    set_frame_colours(window, true, 0x00202020, 0x00FFFFFF);
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(dialog);
    DestroyWindow(window);
}

TEST(MainWindow, IconsComeFromTheProgramsOwnResource) {
    const HWND window = make_window();
    if (!window) GTEST_SKIP() << "no display for windows";
    const std::vector<void*> windows = thread_windows();
    EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end());
    // This test program carries icon resource 1, as Varnoke does.
    ASSERT_TRUE(set_window_icons(window));
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    DestroyWindow(window);
}
