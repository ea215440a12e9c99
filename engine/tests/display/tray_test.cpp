// The notification-area icon on a display, where Wine's shell takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/tray.h"
#include "sys/win.h"

TEST(TrayIcon, AddsUpdatesAndRemoves) {
    std::unique_ptr<Tray> tray = tray_create(nullptr);
    ASSERT_TRUE(tray);
    EXPECT_GE(tray->size, 16);
    EXPECT_LE(tray->size, 64);
    tray_add(*tray);
    EXPECT_TRUE(tray->added);

    const std::string pixels(static_cast<size_t>(tray->size * tray->size * 4), '\x80');
    tray_update(*tray, pixels, "Varnoke: processor 12%");
    EXPECT_EQ(tray->pixels, pixels);
    EXPECT_EQ(tray->tip, "Varnoke: processor 12%");
    tray_update(*tray, pixels, std::string(200, 'x'));  // Windows gets the first 127 units
    EXPECT_EQ(tray->tip, std::string(200, 'x'));

    EXPECT_TRUE(tray_show_balloon(*tray, "Varnoke test alert", "A rule that tells you shows like this."));
    tray_remove(*tray);
    EXPECT_FALSE(tray->added);
    // A balloon while the icon is away puts it back first.
    EXPECT_TRUE(tray_show_balloon(*tray, "Title", "Text"));
    EXPECT_TRUE(tray->added);
}

TEST(TrayIcon, WindowMessagesBecomeEvents) {
    std::vector<TrayEvent> events;
    std::unique_ptr<Tray> tray = tray_create([&](TrayEvent e) { events.push_back(e); });
    ASSERT_TRUE(tray);
    HWND window = FindWindowW(L"VarnokeTray", L"Varnoke");
    ASSERT_NE(window, nullptr);
    const UINT icon_message = WM_APP + 7;
    SendMessageW(window, icon_message, 0, MAKELPARAM(WM_LBUTTONUP, 1));
    SendMessageW(window, icon_message, 0, MAKELPARAM(WM_USER + 1, 1));  // the icon chosen by keyboard
    SendMessageW(window, icon_message, 0, MAKELPARAM(WM_USER + 5, 1));  // the balloon clicked
    SendMessageW(window, icon_message, 0, MAKELPARAM(WM_MOUSEMOVE, 1));  // nothing
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_EQ(events, (std::vector<TrayEvent>{TrayEvent::Open, TrayEvent::Open, TrayEvent::BalloonClicked,
                                              TrayEvent::TaskbarCreated}));
}
