#include "sys/error_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorText, SqueezesWhiteSpace) {
    EXPECT_EQ(squeeze_white_space("Access is denied.\r\n"), "Access is denied.");
    EXPECT_EQ(squeeze_white_space("  two\t\twords \n here "), "two words here");
    EXPECT_EQ(squeeze_white_space(" \r\n"), "");
}

TEST(ErrorText, WindowsMessages) {
#ifdef _WIN32
    EXPECT_FALSE(windows_error_text(5).empty());
    EXPECT_EQ(windows_error_text(5).find('\n'), std::string::npos);
#else
    EXPECT_EQ(windows_error_text(5), "");
#endif
    EXPECT_EQ(windows_error_text(0xDEADBEEF), "");
}

}  // namespace
