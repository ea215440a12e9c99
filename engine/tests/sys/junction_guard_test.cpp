// Turning on Windows' guard against junctions ordinary users made: the decision over the builds
// Windows reports. Under Wine (a fresh prefix reports build 7601) it is never wanted, and its
// SetProcessMitigationPolicy returns success for any policy without doing anything.
#include "sys/junction_guard.h"

#include <gtest/gtest.h>

TEST(JunctionGuard, TurnedOnOnlyElevatedOnAWindowsThatHasIt) {
    struct Case {
        const char* name;
        uint32_t build;
        bool elevated;
        bool wanted;
    };
    const Case cases[] = {
        {"Windows 11 24H2, elevated", 26100, true, true},
        {"Windows 11 21H2, elevated", 22000, true, true},
        {"Windows Server 2022, elevated", 20348, true, true},
        {"Windows 10 22H2, elevated", 19045, true, true},
        {"Windows 10 21H2, elevated", 19044, true, false},
        {"Windows 8.1, elevated", 9600, true, false},
        {"Wine's fresh prefix (Windows 7)", 7601, true, false},
        {"the build unreadable", 0, true, false},
        {"Windows 11, not elevated", 26100, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(junction_guard_wanted(c.build, c.elevated), c.wanted) << c.name;
}

TEST(JunctionGuard, ACopyWithTheUsersRightsLeavesItOff) {
    const JunctionGuardOutcome outcome = guard_against_user_junctions(false);
    EXPECT_EQ(outcome.state, JunctionGuard::NotWanted);
#ifdef _WIN32
    EXPECT_NE(outcome.windows_build, 0u);  // read from Windows itself, whatever the manifest says
#endif
}
