#include "sys/winlist.h"

#include <gtest/gtest.h>

#include <climits>

TEST(WinList, TitleBarStrip) {
    struct Case {
        ScreenRect window;
        ScreenRect strip;
    };
    const Case cases[] = {
        {{100, 50, 900, 650}, {108, 50, 892, 74}},
        {{100, 50, 105, 650}, {108, 50, 109, 74}},  // narrower than 16: at least one pixel wide
        {{-3000, -2000, -2200, -1400}, {-2992, -2000, -2208, -1976}},
        {{INT_MAX - 4, INT_MAX - 4, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX - 4, INT_MAX, INT_MAX}},  // no wrap
    };
    for (const Case& c : cases) EXPECT_EQ(title_bar_strip(c.window), c.strip);
}

TEST(WinList, CentredOnWorkArea) {
    const ScreenRect work{0, 0, 1920, 1040};
    struct Case {
        const char* what;
        ScreenRect window;
        ScreenRect work;
        ScreenRect moved;
    };
    const Case cases[] = {
        {"fits: keeps its size", {-5000, 30, -4200, 630}, work, {560, 220, 1360, 820}},
        {"too wide and too high: three quarters", {10, 10, 3010, 2010}, work, {240, 130, 1680, 910}},
        {"too wide only", {10, 10, 2010, 410}, work, {240, 320, 1680, 720}},
        {"no size: three quarters", {40, 40, 40, 40}, work, {240, 130, 1680, 910}},
        {"exactly the work area", {0, 0, 1920, 1040}, work, {0, 0, 1920, 1040}},
        {"odd sizes drop the fraction", {0, 0, 101, 51}, {10, 20, 1011, 522}, {460, 245, 561, 296}},
        {"work area on a second monitor", {0, 0, 400, 300}, {1920, 0, 3200, 1024}, {2360, 362, 2760, 662}},
    };
    for (const Case& c : cases) EXPECT_EQ(centred_on_work_area(c.window, c.work), c.moved) << c.what;
}
