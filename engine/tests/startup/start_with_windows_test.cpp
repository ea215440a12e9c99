#include "startup/start_with_windows.h"

#include <gtest/gtest.h>

TEST(StartWithWindows, Command) {
    EXPECT_EQ(start_with_windows_command("C:\\Program Files\\Varnoke\\varnoke.exe"),
              "\"C:\\Program Files\\Varnoke\\varnoke.exe\" --startup");
}

#ifndef _WIN32
// Without a registry the write fails: the switch shows off and says nothing changed.
TEST(StartWithWindows, StandInRefusesTheWrite) {
    EXPECT_EQ(set_start_with_windows("/usr/bin/varnoke", "Software\\VarnokeTest\\Run", true),
              (StartWithWindows{false, "Windows would not change that setting. Nothing was changed."}));
    EXPECT_EQ(set_start_with_windows("/usr/bin/varnoke", "Software\\VarnokeTest\\Run", false), (StartWithWindows{}));
}
#endif
