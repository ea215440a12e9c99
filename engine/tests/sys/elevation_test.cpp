// Starting a program through the permission prompt. Wine runs everything elevated and starts a
// "runas" target at once, so there the arguments are read back from the spinner's echo.
#include "sys/elevation.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch_folder.h"
#include "wait_until.h"

#ifdef _WIN32
TEST(Elevation, ArgumentsReachTheElevatedProgramUnchanged) {
    EXPECT_TRUE(is_elevated());
    ScratchFolder folder;
    const std::string echo = folder.file("arguments.txt");
    const std::vector<std::string> args = {"--echo", echo, "", "two words", "ends in\\", "a \"quote\"", "tab\there",
                                           "C:\\plain\\path", "--asked-admin"};
    ASSERT_EQ(start_elevated(spinner_path(), args), AdminRestartResult::Started);
    const std::string expected = "\ntwo words\nends in\\\na \"quote\"\ntab\there\nC:\\plain\\path\n--asked-admin\n";
    std::string got;
    wait_until([&] { return (got = read_bytes(echo)) == expected; });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(start_elevated(folder.file("missing.exe"), {}), AdminRestartResult::Failed);
}

// Wine gives every program the full half of a split token, as the permission prompt does, and
// its files and keys grant everyone everything: the user's own rights reach the test folders,
// also those still to be made, so test options stay usable there. A drive that is not there is
// reached by nobody.
TEST(Elevation, WineRunsSplitAndTheUsersRightsReachItsFolders) {
    EXPECT_EQ(admin_kind(), AdminKind::Split);
    ScratchFolder folder;
    EXPECT_TRUE(user_may_write_folder(folder.path()));
    EXPECT_TRUE(user_may_write_folder(folder.file("not\\made\\yet")));
    EXPECT_TRUE(user_may_write_user_key("Software\\VarnokeTest\\Not\\Made"));
    EXPECT_FALSE(user_may_write_folder("Q:\\nowhere\\data"));
}
#else
TEST(Elevation, LinuxNeverRestartsElevated) {
    EXPECT_EQ(restart_as_admin({"--page", "hardware"}), AdminRestartResult::Failed);
    EXPECT_EQ(run_elevated_and_wait("/bin/true", {}, nullptr).kind, ElevatedRun::Kind::Failed);
}
#endif
