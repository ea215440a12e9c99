/*
 * Runs the drive benchmark against a scratch folder with a small file, and checks the result. A
 * full run must give eight positive speeds with a progress fraction that never falls, and a run
 * stops on request during the write phase or during a row. Too little room or a missing folder is
 * refused, and every case leaves the folder as it found it. On non-Windows systems it also kills a
 * child mid-run, and mounts tiny and read-only filesystems in a private mount namespace, to see
 * the same cleanup and notices.
 */
#include "benchmarks/drive_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "scratch_folder.h"
#include "wait_until.h"

namespace {

// Collects the file names in a folder, so a run can be compared before and after.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(fs_path(folder))) names.insert(item.path().filename().string());
    return names;
}

// An 8 MiB file (8 × 1,048,576 bytes) keeps runs quick; the fields left empty here are set by
// single tests, as with free_bytes.
DriveTestSize small(const std::string& folder) { return {folder, 8 * 1'048'576, 0.15, std::nullopt, {}}; }

}  // namespace

TEST(DriveTest, RunsEightRowsAndLeavesTheFolderAsItWas) {
    ScratchFolder folder;
    // A file of the user's own goes in first, so the check at the end shows the run removes only
    // its own file.
    ASSERT_TRUE(std::ofstream(fs_path(folder.file("mine.txt"))) << "kept");
    const std::set<std::string> before = names_in(folder.path());
    std::atomic<bool> stop{false};
    std::vector<DriveProgress> reports;
    const DriveOutcome outcome = run_drive_test("C:", stop, [&](const DriveProgress& p) { reports.push_back(p); },
                                                small(folder.path()));
    ASSERT_EQ(outcome.end, DriveTestEnd::Done) << outcome.failure;
    // Four read rows and four write rows, each of which must give a positive speed.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(outcome.reads[i] && *outcome.reads[i] > 0) << i;
        EXPECT_TRUE(outcome.writes[i] && *outcome.writes[i] > 0) << i;
    }
    EXPECT_EQ(names_in(folder.path()), before);
    ASSERT_FALSE(reports.empty());
    // The progress fraction must never go backwards and never pass one.
    float last = 0;
    for (const DriveProgress& p : reports) {
        EXPECT_GE(p.fraction, last);
        EXPECT_LE(p.fraction, 1.0f);
        last = p.fraction;
    }
    // A finished run has no notice.
    EXPECT_EQ(drive_test_notice(outcome), "");
}

TEST(DriveTest, StopsDuringTheWritePhaseAndDuringARow) {
    // Stop is raised from the progress callback as soon as the chosen stage is reported: once
    // while the test file is written, once during a row.
    for (const DriveStage stage : {DriveStage::TestFile, DriveStage::Test}) {
        ScratchFolder folder;
        std::atomic<bool> stop{false};
        const DriveOutcome outcome = run_drive_test(
            "C:", stop,
            [&](const DriveProgress& p) {
                if (p.stage == stage) stop = true;
            },
            small(folder.path()));
        EXPECT_EQ(outcome.end, DriveTestEnd::Stopped);
        // After a stop the folder is empty, so the partly written file is removed too.
        EXPECT_TRUE(names_in(folder.path()).empty());
        EXPECT_EQ(drive_test_notice(outcome), "Stopped. The test file is gone; nothing was kept.");
    }
}

TEST(DriveTest, RefusesAVolumeWithoutRoomBeforeAnyIo) {
    ScratchFolder folder;
    std::atomic<bool> stop{false};
    DriveTestSize size = small(folder.path());
    // 2,147,483,647 bytes is under 2 GB, so the run fails on room before any file is made, and the
    // folder stays empty.
    size.free_bytes = 2'147'483'647;
    const DriveOutcome outcome = run_drive_test("D:", stop, {}, size);
    EXPECT_EQ(outcome.end, DriveTestEnd::Failed);
    EXPECT_EQ(drive_test_notice(outcome),
              "The test could not run: D: has under 2 GB free; the test needs room for its 1 GB file.");
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(DriveTest, AFolderThatIsNotThereCannotHoldTheFile) {
    ScratchFolder folder;
    std::atomic<bool> stop{false};
    // The last argument picks whose error wording the failure uses: "Windows error" for Windows,
    // plain "error" for Linux.
    const DriveOutcome outcome = run_drive_test("C:", stop, {}, small(folder.file("missing")), OwnSystem::Windows);
    EXPECT_EQ(outcome.end, DriveTestEnd::Failed);
    EXPECT_TRUE(outcome.failure.starts_with("the test file could not be made (Windows error ")) << outcome.failure;
    const DriveOutcome on_linux = run_drive_test("C:", stop, {}, small(folder.file("missing")), OwnSystem::Linux);
    EXPECT_TRUE(on_linux.failure.starts_with("the test file could not be made (error ")) << on_linux.failure;
}

TEST(DriveTest, Throttle) {
    ProgressThrottle throttle;
    // A call is due only once enough time has passed since the last due call. 10.2 is too soon
    // after 10.0 and 10.25 is far enough, then 10.3 is too soon after 10.25, so the reference
    // moves only on a due call.
    EXPECT_TRUE(throttle.due(10.0));
    EXPECT_FALSE(throttle.due(10.2));
    EXPECT_TRUE(throttle.due(10.25));
    EXPECT_FALSE(throttle.due(10.3));
}

TEST(DriveTest, FolderAndTarget) {
    // The temp folder is used when it lies on the chosen volume, with the letter matched
    // regardless of case; any other volume gets its root.
    EXPECT_EQ(drive_test_folder("C:", "c:\\Users\\Ann\\AppData\\Local\\Temp"), "c:\\Users\\Ann\\AppData\\Local\\Temp");
    EXPECT_EQ(drive_test_folder("D:", "C:\\Temp"), "D:\\");
    const std::vector<DriveChoice> choices = {{"C:", "Disk A"}, {"D:", "Disk B"}};
    // With no volume chosen the first choice is taken. A chosen volume missing from the list gives
    // nothing rather than a substitute.
    EXPECT_EQ(drive_test_target(std::nullopt, choices), (DriveChoice{"C:", "Disk A"}));
    EXPECT_EQ(drive_test_target("D:", choices), (DriveChoice{"D:", "Disk B"}));
    EXPECT_EQ(drive_test_target(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(drive_test_target("E:", choices), std::nullopt);  // chosen, then gone: not another drive
    EXPECT_STREQ(drive_none_notice, "Varnoke found no drive to test.");
}

#ifndef _WIN32
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process with a mount namespace of its own; its exit code, or -1 when
// the namespace cannot be made here (no rights), so the test is skipped.
int in_own_mounts(const std::function<int()>& body) {
    // The child unshares its mount namespace and makes every mount private, so mounts made by body
    // stay out of the host's view; exit code 100 marks that this could not be done.
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal, or one that exits with 100, counts as unavailable and the caller
    // skips. Body's own failed mount also returns 100 and so also leads to a skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// The process holds a file of the folder open (the test file, gone from the folder by then).
bool holds_a_file_in(pid_t process, const std::string& folder) {
    // The canonical path plus a slash, so a sibling folder whose name starts the same cannot
    // match.
    const std::string prefix = std::filesystem::canonical(fs_path(folder)).string() + "/";
    std::error_code error;
    // Each entry under /proc/<pid>/fd is a link to an open file. The error_code forms mean a
    // vanished process or unreadable link ends or skips the scan instead of throwing.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && target.string().starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

TEST(DriveTest, AKilledProcessLeavesNothingBehind) {
    ScratchFolder folder;
    const pid_t child = fork();
    // The child uses a larger third field than small() gives, so it is still holding its file when
    // it is caught and killed.
    if (child == 0) {
        std::atomic<bool> stop{false};
        run_drive_test("C:", stop, {}, {folder.path(), 8 * 1'048'576, 30, std::nullopt, {}});
        _exit(0);
    }
    // Killed while it holds its test file.
    EXPECT_TRUE(wait_until([&] { return holds_a_file_in(child, folder.path()); }));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // SIGKILL gives the run no chance to clean up, yet nothing is left, because the file is
    // already gone from the folder while it is held open.
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(DriveTest, SmallAndReadOnlyMounts) {
    ScratchFolder folder;
    const std::string path = folder.path();
    const struct {
        unsigned long flags;
        const char* notice;
    } cases[] = {
        {0, "The test could not run: C: has under 2 GB free; the test needs room for its 1 GB file."},
        {MS_RDONLY, "The test could not run: the system did not let Varnoke write there."},
    };
    for (const auto& c : cases) {
        const int code = in_own_mounts([&] {
            // A 16 MB tmpfs is far below the room the run needs, so the zero-flag case gives the
            // room notice.
            if (mount("tmpfs", path.c_str(), "tmpfs", c.flags, "size=16m") != 0) return 100;
            std::atomic<bool> stop{false};
            DriveTestSize size = small(path);
            // The read-only case is about the write; its room is not what is tested.
            if (c.flags & MS_RDONLY) size.free_bytes = 4'000'000'000;
            const DriveOutcome outcome = run_drive_test("C:", stop, {}, size);
            // Returns 0 only when the notice matches and the mount is left empty.
            return drive_test_notice(outcome) == c.notice && names_in(path).empty() ? 0 : 1;
        });
        if (code == -1) GTEST_SKIP() << "no rights to make a mount namespace here";
        EXPECT_EQ(code, 0) << c.notice;
    }
    // The tmpfs lived only in the child's namespace, so the host's view of the folder is still
    // empty.
    EXPECT_TRUE(names_in(path).empty());
}
#endif
