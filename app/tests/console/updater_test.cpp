// The updater program refuses a package that was changed after download: the old version stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "settings/update_manager.h"
#include "sys/env.h"
#include "sys/process_facts.h"
#include "sys/sha256.h"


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

    UpdaterArguments a;
    a.pid = 999'999'999;  // no such process: nothing to wait for
    a.package = package.string();
    a.size = 14;
    a.sha256 = sha256_hex("MZ new version");
    a.target = target.string();
    EXPECT_EQ(run_updater(updater_command(a)), 1);
    EXPECT_EQ(slurp(target), "MZ old version");
    EXPECT_FALSE(fs::exists(package));

    EXPECT_EQ(run_updater({"--wait", "1"}), 2);
    std::error_code error;
    fs::remove_all(folder, error);
}
