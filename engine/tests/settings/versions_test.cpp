#include "settings/versions.h"

#include <gtest/gtest.h>

TEST(Versions, ParseAcceptsOnlyShortVersionCharacters) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1.0.0", "1.0.0"},
        {"  v2.1-beta+7 \n", "v2.1-beta+7"},
        {"", ""},
        {"   ", ""},
        {"1.0 0", ""},
        {"1.0_0", ""},
        {"1.0/0", ""},
        {"1.\xC3\xA9", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version_text(c.text), c.expected) << c.text;
    EXPECT_EQ(parse_version_text(std::string(64, '1')), std::string(64, '1'));
    EXPECT_EQ(parse_version_text(std::string(65, '1')), "");
}

TEST(Versions, CompareOrdersCoreThenPreRelease) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"v1.10", "1.9", 1},
        {"V1.0", "1.0", 0},
        {"1.0.0+build5", "1.0.0+build9", 0},
        {"1.0.0-alpha", "1.0.0", -1},
        {"1.0.0", "1.0.0-alpha", 1},
        {"1.0.0-", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-rc.1", 0},
        {"1.0.0-alpha", "1.0.0-alphb", -1},
        {"1.0.0-al", "1.0.0-alpha", -1},
        {"1.x.3", "1.0.3", 0},
        {"1.99999999999999999999999", "1.0", 0},
        {" 2.0 ", "1.99", 1},
        {"1.+5", "1.5", -1},  // build metadata starts at the first "+"
    };
    for (const auto& c : cases) {
        const int order = compare_versions(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.expected) << c.a << " vs " << c.b;
    }
}
