// Where an X display's server listens, read from the DISPLAY value.
#include "sys/env.h"

#include <gtest/gtest.h>

#ifndef _WIN32
TEST(Display, XDisplayAddress) {
    const struct {
        const char* display;
        std::optional<XDisplayAddress> address;
    } cases[] = {
        {":0", XDisplayAddress{"/tmp/.X11-unix/X0", "", 0}},
        {":1.0", XDisplayAddress{"/tmp/.X11-unix/X1", "", 0}},
        {"unix:12", XDisplayAddress{"/tmp/.X11-unix/X12", "", 0}},
        {"box/unix:3", XDisplayAddress{"/tmp/.X11-unix/X3", "", 0}},
        {"localhost:10.0", XDisplayAddress{"", "localhost", 6010}},
        {"[::1]:2", XDisplayAddress{"", "::1", 6002}},
        {"/tmp/launch-x/org.x:0", XDisplayAddress{"/tmp/launch-x/org.x:0", "", 0}},
        {"host:70000", std::nullopt},
        {"nothing", std::nullopt},
        {":", std::nullopt},
        {":x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(x_display_address(c.display), c.address) << c.display;
}
#endif
