/*
 * option_value returns the token after the first match of a case-sensitive option, whatever that
 * token looks like, and null when the option ends the list.
 */
#include "base/option_value.h"

#include <gtest/gtest.h>

TEST(DataFolder, OptionValue) {
    const std::vector<std::string> args = {"--pid", "42", "--yes", "--pid", "7", "--entry"};
    ASSERT_NE(option_value(args, "--pid"), nullptr);
    EXPECT_EQ(*option_value(args, "--pid"), "42");
    EXPECT_EQ(option_value(args, "--entry"), nullptr);
    EXPECT_EQ(option_value(args, "--PID"), nullptr);
    EXPECT_EQ(*option_value(args, "--yes"), "--pid");
}
