#include "startup/start_with_windows.h"

#include <gtest/gtest.h>

#include "startup/startup_items.h"

TEST(StartWithWindows, Command) {
    EXPECT_EQ(start_with_windows_command("C:\\Program Files\\Varnoke\\varnoke.exe"),
              "\"C:\\Program Files\\Varnoke\\varnoke.exe\" --startup");
}

TEST(StartWithWindows, ApprovedKey) {
    EXPECT_EQ(start_with_windows_approved_key("Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
    EXPECT_EQ(start_with_windows_approved_key("Software\\VarnokeTest\\Run"), "Software\\VarnokeTest\\StartupApproved\\Run");
}

// The switch shows what Windows does: Windows' Startup settings keep the Run value and write an
// "off" StartupApproved value (an odd first byte) beside it.
TEST(StartWithWindows, ShownOnByBothValues) {
    using Bytes = std::optional<std::vector<uint8_t>>;
    struct Case {
        bool run_value;
        Bytes approved;
        bool on;
    };
    const Case cases[] = {
        {false, std::nullopt, false},
        {false, approval_on_value(), false},
        {true, std::nullopt, true},
        {true, approval_on_value(), true},
        {true, approval_off_value(133'000'000'000'000'000), false},
        {true, Bytes{{0x06, 0, 0, 0}}, true},
        {true, Bytes{{0x07}}, false},
        {true, Bytes{std::vector<uint8_t>{}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(start_with_windows_shown_on(c.run_value, c.approved), c.on)
            << c.run_value << " " << (c.approved ? c.approved->size() : 99);
}

#ifndef _WIN32
// Without a registry the write fails: the switch shows off and says nothing changed.
TEST(StartWithWindows, StandInRefusesTheWrite) {
    EXPECT_EQ(set_start_with_windows("/usr/bin/varnoke", "Software\\VarnokeTest\\Run", true),
              (StartWithWindows{false, "Windows would not change that setting. Nothing was changed."}));
    EXPECT_EQ(set_start_with_windows("/usr/bin/varnoke", "Software\\VarnokeTest\\Run", false), (StartWithWindows{}));
}
#endif
