// What the window takes for the end of the session: only WM_ENDSESSION that says it ends.
#include "sys/system_stops.h"

#include <gtest/gtest.h>

#include "sys/win.h"

// Windows asks first (WM_QUERYENDSESSION), which another program may still cancel, then tells
// each window whether the session ends (WM_ENDSESSION, wParam TRUE or FALSE); after a TRUE the
// process is ended as soon as the window has answered. lParam says why (logoff, the Restart
// Manager closing the program) and changes nothing.
TEST(SystemStopsWin, OnlyTheEndOfTheSessionEnds) {
    const struct {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool ending;
    } cases[] = {
        {WM_ENDSESSION, TRUE, 0, true},
        {WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF), true},
        {WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_CLOSEAPP), true},
        {WM_ENDSESSION, FALSE, 0, false},
        {WM_QUERYENDSESSION, 0, 0, false},
        {WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF), false},
        {WM_CLOSE, TRUE, 0, false},
    };
    for (const auto& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.wparam;
        msg.lParam = c.lparam;
        EXPECT_EQ(session_ending(&msg), c.ending) << c.message << ' ' << c.wparam << ' ' << c.lparam;
    }
    EXPECT_FALSE(session_ending(nullptr));
    // Windows has no stop signals: none are caught.
    EXPECT_EQ(catch_stop_signals(), std::nullopt);
}
