// A rewritten argument list reaches an elevated copy as the same list: Wine starts a "runas"
// target at once, and the spinner's echo writes back what the copy's parser gave it.
#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch_folder.h"
#include "wait_until.h"
#include "settings/versions.h"
#include "sys/elevation.h"

TEST(AdminRestartWin, RewrittenListsArriveWhole) {
    const std::vector<std::vector<std::string>> given = {
        {"--search", "two words \"quoted\" ends in\\", "--no-admin", "--page", "history"},
        {"--locked", "C:\\Program Files\\Some App\\data file.db", "", "--page"},
    };
    for (const std::vector<std::string>& arguments : given) {
        ScratchFolder folder;
        const std::string echo = folder.file("arguments.txt");
        std::vector<std::string> list = {"--echo", echo};
        const std::vector<std::string> rewritten = admin_restart_arguments(arguments, "traffic", std::nullopt);
        list.insert(list.end(), rewritten.begin(), rewritten.end());
        list.push_back("--asked-admin");
        ASSERT_EQ(start_elevated(spinner_path(), list), AdminRestartResult::Started);
        std::string expected;
        for (size_t i = 2; i < list.size(); ++i) expected += list[i] + "\n";
        std::string got;
        wait_until([&] { return (got = read_bytes(echo)) == expected; });
        EXPECT_EQ(got, expected);
    }
}

// A program run elevated and waited for gets its arguments whole and gives back its exit code.
TEST(AdminRestartWin, RunAndWaitPassesArgumentsAndGivesTheExitCode) {
    ScratchFolder folder;
    const std::string echo = folder.file("arguments.txt");
    const ElevatedRun echoed = run_elevated_and_wait(spinner_path(), {"--echo", echo, "C:\\Temp\\a b\\", ""}, nullptr);
    EXPECT_EQ(echoed.kind, ElevatedRun::Kind::Ran);
    EXPECT_EQ(read_bytes(echo), "C:\\Temp\\a b\\\n\n");
    const ElevatedRun ended = run_elevated_and_wait(spinner_path(), {"--exit", "7"}, nullptr);
    EXPECT_EQ(ended.kind, ElevatedRun::Kind::Ran);
    EXPECT_EQ(ended.exit_code, 7u);
}
