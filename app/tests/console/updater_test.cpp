// The updater program refuses a package that was changed after download: the old version stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "settings/update_manager.h"
#include "settings/versions.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_facts.h"
#include "sys/sha256.h"
#include "signed_files.h"


namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the updater with the arguments and gives its exit code (-1 when it did not run).
int run_updater(const std::vector<std::string>& args) { return ChildProcess(VARNOKE_UPDATER, args).wait(); }

}  // namespace

TEST(Updater, RefusesAChangedPackageAndKeepsTheOldVersion) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(temp_folder()) / ("varnoke-updater-test-" + std::to_string(std::rand()));
    fs::create_directories(folder);
    const fs::path target = folder / "varnoke.exe";
    const fs::path package = folder / "varnoke-2.0.0.exe";
    std::ofstream(target, std::ios::binary) << "MZ old version";
    std::ofstream(package, std::ios::binary) << "MZ new versioN";  // changed after download
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", 14, sha256_hex("MZ new version")};
    ASSERT_TRUE(write_staged_record(folder.string(), StagedRecord{release, {}}).ok());

    UpdaterArguments a;
    a.pid = 999'999'999;  // no such process: nothing to wait for
    a.package = package.string();
    a.size = 14;
    a.sha256 = sha256_hex("MZ new version");
    a.target = target.string();
    EXPECT_EQ(run_updater(updater_command(a)), 1);
    EXPECT_EQ(slurp(target), "MZ old version");
    EXPECT_FALSE(fs::exists(package));
    // The next start learns why and does not try that package again.
    const std::optional<StagedRecord> record = read_staged_record(folder.string());
    ASSERT_TRUE(record);
    EXPECT_EQ(classify_update_error(record->failure).kind, UpdateErrorKind::Mismatch);

    EXPECT_EQ(run_updater({"--wait", "1"}), 2);
    std::error_code error;
    fs::remove_all(folder, error);
}

// A second updater for the same package (two launches close together) waits for the first:
// while the package's turn is taken it touches nothing.
TEST(Updater, WaitsWhileAnotherUpdaterHasThePackage) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(temp_folder()) / ("varnoke-updater-turn-" + std::to_string(std::rand()));
    fs::create_directories(folder);
    const fs::path target = folder / "varnoke.exe";
    const fs::path package = folder / "varnoke-2.0.0.exe";
    std::ofstream(target, std::ios::binary) << "MZ old version";
    std::ofstream(package, std::ios::binary) << "MZ new versioN";  // refused once its turn comes
    UpdaterArguments a;
    a.pid = 999'999'999;
    a.package = package.string();
    a.size = 14;
    a.sha256 = sha256_hex("MZ new version");
    a.target = target.string();

    Result<FileLock> first = try_lock_file(package.string() + ".lock");
    ASSERT_TRUE(first);
    ChildProcess second(VARNOKE_UPDATER, updater_command(a));
    ASSERT_TRUE(second.started());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(fs::exists(package));
    first->release();
    EXPECT_EQ(second.wait(), 1);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(slurp(target), "MZ old version");
    std::error_code error;
    fs::remove_all(folder, error);
}

#ifdef _WIN32
TEST(Updater, PutsASignedPackageInPlaceAfterTheProgramEndsAndRestartsIt) {
    namespace fs = std::filesystem;
    if (signed_file("release.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    const fs::path root = fs::path(temp_folder()) / ("varnoke-updater-good-" + std::to_string(std::rand()));
    fs::create_directories(root / "current");
    fs::create_directories(root / "packages");
    const fs::path target = root / "current" / "varnoke.exe";
    const fs::path package = root / "packages" / "varnoke-2.0.0.exe";
    const fs::path echo = root / "restarted.txt";
    std::ofstream(target, std::ios::binary) << "MZ old version";
    const std::string bytes = slurp(signed_file("release.exe"));
    std::ofstream(package, std::ios::binary) << bytes;
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", bytes.size(), sha256_hex(bytes)};
    ASSERT_TRUE(write_staged_record((root / "packages").string(), StagedRecord{release, {}}).ok());

    // The running copy: a spinner that ends after two seconds.
    ChildProcess running(spinner_path(), {"2"});
    UpdaterArguments a;
    a.pid = running.pid();
    a.package = package.string();
    a.size = bytes.size();
    a.sha256 = sha256_hex(bytes);
    a.target = target.string();
    a.restart = true;
    a.arguments = {"--echo", echo.string(), "--data-dir", "D:\\with space"};
    EXPECT_EQ(run_updater(updater_command(a)), 0);
    EXPECT_EQ(running.wait(), 0);  // it had ended before the file was replaced
    EXPECT_EQ(slurp(target), bytes);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_FALSE(fs::exists(target.string() + ".old"));
    EXPECT_FALSE(fs::exists(root / "packages" / "staged.json"));
    std::string restarted;
    for (int i = 0; i < 400 && restarted.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        restarted = slurp(echo);
    }
    EXPECT_EQ(restarted, "--data-dir\nD:\\with space\n");
    std::error_code error;
    fs::remove_all(root, error);
}
#endif
