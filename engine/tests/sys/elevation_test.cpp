// Starting a program through the permission prompt. Wine runs everything elevated and starts a
// "runas" target at once, so there the arguments are read back from the spinner's echo.
#include "sys/elevation.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch_folder.h"
#include "wait_until.h"

// A place a copy writes where its command line or environment pointed, as Windows reads it at
// that moment: links and second names go, else the file's own security, or the folder's.
TEST(Elevation, PlacesAreJudgedByWhatTheOpenedObjectsSay) {
    const NameReading plain{0x20, 1, 0};
    const NameReading second_name{0x20, 2, 0};
    const NameReading junction{file_attribute_folder | file_attribute_reparse_point, 1, reparse_tag_mount_point};
    const NameReading symlink{file_attribute_reparse_point, 1, reparse_tag_symlink};
    const NameReading placeholder{file_attribute_reparse_point | 0x20, 1, 0x9000701A};  // a synced file
    const struct {
        const char* what;
        PlaceReading reading;
        PlaceVerdict verdict;
    } cases[] = {
        {"new file, folder the user may add to", {false, true, std::nullopt, false, false}, PlaceVerdict::Use},
        {"new file, folder beyond the user", {false, false, std::nullopt, false, false}, PlaceVerdict::BeyondUser},
        {"folder is a link", {true, true, std::nullopt, false, false}, PlaceVerdict::Link},
        // The user may add files but not replace this one (an administrator's, in ProgramData).
        {"file beyond the user", {false, true, plain, true, false}, PlaceVerdict::BeyondUser},
        {"file the user may write", {false, false, plain, true, true}, PlaceVerdict::Use},
        {"synced placeholder the user may write", {false, true, placeholder, true, true}, PlaceVerdict::Use},
        {"file of two names", {false, true, second_name, true, true}, PlaceVerdict::Link},
        {"file is a symbolic link", {false, true, symlink, true, true}, PlaceVerdict::Link},
        {"a junction at the name", {false, true, junction, true, true}, PlaceVerdict::Link},
        {"file reached elsewhere", {false, true, plain, false, true}, PlaceVerdict::Link},
    };
    for (const auto& c : cases) EXPECT_EQ(place_verdict(c.reading), c.verdict) << c.what;
}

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
