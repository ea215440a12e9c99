// The updater program refuses a package that was changed after download: the old version stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/update_manager.h"
#include "sys/env.h"
#include "sys/process_facts.h"
#include "sys/sha256.h"

#ifdef _WIN32
#include <windows.h>

#include "base/wide.h"
#else
#include <sys/wait.h>
#endif

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the updater with the arguments and gives its exit code (-1 when it did not run).
int run_updater(const std::vector<std::string>& args) {
    std::vector<std::string> all = {VARNOKE_UPDATER};
    all.insert(all.end(), args.begin(), args.end());
    const std::string line = quote_command_line(all);
#ifdef _WIN32
    const std::u16string wide = utf8_to_utf16(line);
    std::wstring command(wide.begin(), wide.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60'000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
#else
    std::string shell;
    for (const std::string& a : all) shell += "'" + a + "' ";
    const int status = std::system(shell.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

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
