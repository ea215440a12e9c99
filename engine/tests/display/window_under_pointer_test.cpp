// The window under the pointer: a child control answers as its top-level window and this
// process; a point over no test window answers as none or as another program's window.
#include "sys/window_details.h"

#include <gtest/gtest.h>

#include "sys/win.h"

namespace {

struct PointerCase {
    const char* what;
    int x;
    int y;
    bool ours;
};

}  // namespace

TEST(WindowUnderPointer, ChildControlGivesItsTopLevelWindow) {
    // A class of its own: a STATIC window is transparent to the pointer.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VarnokePointerTest";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    const HWND top = CreateWindowExW(WS_EX_TOPMOST, L"VarnokePointerTest", L"Pointer test", WS_POPUP | WS_VISIBLE, 100,
                                     100, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!top) GTEST_SKIP() << "no display for windows";
    const HWND child = CreateWindowExW(0, L"BUTTON", L"Child", WS_CHILD | WS_VISIBLE, 20, 20, 120, 40, top, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    UpdateWindow(top);
    POINT saved{};
    GetCursorPos(&saved);

    const PointerCase cases[] = {
        {"on the child control", 100 + 20 + 10, 100 + 20 + 10, true},
        {"on the top-level window", 100 + 250, 100 + 150, true},
        {"off every test window", 100 + 300 + 200, 100 + 200 + 200, false},
    };
    for (const PointerCase& c : cases) {
        ASSERT_TRUE(SetCursorPos(c.x, c.y)) << c.what;
        const std::optional<PointedWindow> pointed = window_under_pointer();
        if (c.ours) {
            ASSERT_TRUE(pointed.has_value()) << c.what;
            EXPECT_EQ(pointed->window, reinterpret_cast<WindowHandle>(top)) << c.what;
            EXPECT_EQ(pointed->pid, GetCurrentProcessId()) << c.what;
        } else if (pointed) {
            EXPECT_NE(pointed->window, reinterpret_cast<WindowHandle>(top)) << c.what;
            EXPECT_NE(pointed->window, reinterpret_cast<WindowHandle>(GetDesktopWindow())) << c.what;
        }
    }
    SetCursorPos(saved.x, saved.y);
    DestroyWindow(top);
}
