// Turning on Windows' guard against junctions ordinary users made: only elevated. Under Wine its
// SetProcessMitigationPolicy returns success for any policy without doing anything.
#include "sys/junction_guard.h"

#include <gtest/gtest.h>

TEST(JunctionGuard, ACopyWithTheUsersRightsLeavesItOff) {
    const JunctionGuardOutcome outcome = guard_against_user_junctions(false);
    EXPECT_EQ(outcome.state, JunctionGuard::NotWanted);
#ifdef _WIN32
    EXPECT_NE(outcome.windows_build, 0u);  // read from Windows itself, whatever the manifest says
#endif
}
