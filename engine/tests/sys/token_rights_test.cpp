// Whether the user's own rights reach a process: the decision as a table over what Windows'
// tokens return (Wine runs everything as administrator, so most of it shows only here), and the
// readings of real processes.
#include "sys/token_rights.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "sys/elevation.h"

namespace {

const std::string me = "S-1-5-21-1085031214-1563985344-725345543-1001";
const TokenRights medium_me{me, false, medium_integrity};

Result<TokenRights> unreadable(uint32_t code) { return Error{"Windows would not show it.", code}; }

}  // namespace

TEST(TokenRights, ReachesOnlyWhatTheUsersOwnRightsReach) {
    struct Case {
        const char* name;
        Result<TokenRights> own;
        Result<TokenRights> target;
        Reach reach;
    };
    const TokenRights full_me{me, true, high_integrity};  // no split token: UAC off, or the built-in Administrator
    const Case cases[] = {
        {"an ordinary program of the user", medium_me, medium_me, {}},
        {"a sandboxed one at low integrity", medium_me, TokenRights{me, false, low_integrity}, {}},
        {"one run as administrator", medium_me, TokenRights{me, true, high_integrity}, {UserReach::Elevated}},
        {"one above medium without elevation (UI access)", medium_me, TokenRights{me, false, 0x2100},
         {UserReach::AboveIntegrity}},
        {"a high one that is not marked elevated", medium_me, TokenRights{me, false, high_integrity},
         {UserReach::AboveIntegrity}},
        {"a service as SYSTEM", medium_me, TokenRights{"S-1-5-18", true, system_integrity},
         {UserReach::OtherAccount}},
        {"a service as Local Service", medium_me, TokenRights{"S-1-5-19", false, system_integrity},
         {UserReach::OtherAccount}},
        {"another user signed in at once", medium_me,
         TokenRights{"S-1-5-21-1085031214-1563985344-725345543-1002", false, medium_integrity},
         {UserReach::OtherAccount}},
        {"a token Windows would not show (a SYSTEM process seen unelevated)", medium_me, unreadable(5),
         {UserReach::Unreadable, 5}},
        {"a process that ended meanwhile", medium_me, unreadable(87), {UserReach::Unreadable, 87}},
        {"our own rights unknown", unreadable(1312), medium_me, {UserReach::OwnUnknown, 1312}},
        {"no split token: the user's programs are elevated", full_me, full_me, {}},
        {"no split token still leaves SYSTEM alone", full_me, TokenRights{"S-1-5-18", true, system_integrity},
         {UserReach::OtherAccount}},
    };
    for (const Case& c : cases) EXPECT_EQ(user_reach(c.own, c.target), c.reach) << c.name;
}

TEST(TokenRights, TheUnelevatedRightsAreTheLinkedTokensOnlyForAnElevatedSplitToken) {
    struct Case {
        const char* name;
        TokenRights own;
        ElevationType type;
        Result<TokenRights> linked;
        std::optional<TokenRights> rights;  // none: unknown
    };
    const TokenRights elevated_me{me, true, high_integrity};
    const Case cases[] = {
        {"elevated over a split token", elevated_me, ElevationType::Full, medium_me, medium_me},
        // What Wine returns: its linked token is not elevated but keeps high integrity.
        {"Wine's linked token", elevated_me, ElevationType::Full, TokenRights{me, false, high_integrity},
         TokenRights{me, false, high_integrity}},
        {"elevated, the linked token unreadable", elevated_me, ElevationType::Full, unreadable(1312), std::nullopt},
        {"not elevated over a split token", medium_me, ElevationType::Limited, elevated_me, medium_me},
        {"no split token (UAC off), elevated", elevated_me, ElevationType::Default, unreadable(1312), elevated_me},
        {"a standard user", medium_me, ElevationType::Default, unreadable(1312), medium_me},
    };
    for (const Case& c : cases) {
        const Result<TokenRights> got = unelevated_rights(c.own, c.type, c.linked);
        ASSERT_EQ(got.ok(), c.rights.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.rights) << c.name;
        }
    }
}

TEST(TokenRights, ReadsAChildOfOursAsOurOwnAndAReusedPidAsUnreadable) {
    const Result<TokenRights> own = user_own_rights();
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_FALSE(own->user.empty());

    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = started_identity(child.pid());
    const Result<TokenRights> rights = process_token_rights(id);
    ASSERT_TRUE(rights) << rights.error().message;
    EXPECT_EQ(rights->user, own->user);
    // Unelevated, the child has our rights exactly. An elevated test (root; anything under Wine)
    // starts elevated children, which only a copy without a split token may reach.
    const Reach reach = reach_of(id);
    if (!is_elevated()) {
        EXPECT_EQ(reach, Reach{});
    } else {
        EXPECT_TRUE(reach.verdict == UserReach::Reached || reach.verdict == UserReach::Elevated);
    }

    // Its pid taken by a process that started at another time.
    EXPECT_EQ(reach_of({id.pid, id.start_time + 1}).verdict, UserReach::Unreadable);
}
