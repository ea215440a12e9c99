#include "console/alert_test.h"

#include <gtest/gtest.h>

#include <string>

// Always exit code 0 and one of the sentences. Linux has no notification area of Windows' kind,
// and says so; a Wine prefix without a display cannot make the window or
// has no shell to take the icon (the display run, which can, is in display_modes_check.sh).
TEST(AlertTest, SaysWhatHappened) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_alert_test(std::chrono::milliseconds(0)), 0);
    const std::string out = testing::internal::GetCapturedStdout();
#ifdef _WIN32
    EXPECT_TRUE(out == "Could not make the window the notification area talks to.\n" ||
                out == "Windows refused the alert.\n" || out == "Windows took the alert.\n")
        << out;
#else
    EXPECT_EQ(out, "The alert test shows its alert in Windows' notification area, which this system does not have.\n");
#endif
}
