// The main window's client-area floor by DPI.
#include "sys/main_window.h"

#include <gtest/gtest.h>

TEST(MainWindowFloor, ScalesWithTheDpiRoundedDown) {
    const struct {
        uint32_t dpi;
        WindowFloor floor;
    } cases[] = {
        {0, {1000, 580}}, {72, {1000, 580}}, {96, {1000, 580}}, {120, {1250, 725}},
        {144, {1500, 870}}, {97, {1010, 586}},  // 1010.4 and 586.04
    };
    for (const auto& c : cases) EXPECT_EQ(min_client_size(c.dpi), c.floor) << c.dpi;
}
