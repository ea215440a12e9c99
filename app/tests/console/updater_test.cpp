// The updater program refuses a package that was changed after download: the old version stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "scratch_folder.h"
#include "settings/installer.h"
#include "settings/switches.h"
#include "settings/update_manager.h"
#include "settings/versions.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_facts.h"
#include "sys/registry.h"
#include "sys/sha256.h"
#include "signed_files.h"
#include "wait_until.h"

namespace {

// Runs the updater with the arguments and gives its exit code (-1 when it did not run).
int run_updater(const std::vector<std::string>& args) { return ChildProcess(VARNOKE_UPDATER, args).wait(); }

// A program file and a package changed after download, in a scratch folder, with the updater's
// arguments for them (no program to wait for).
struct ChangedPackage {
    ScratchFolder folder;
    std::string target = folder.file("varnoke.exe");
    std::string package = folder.file("varnoke-2.0.0.exe");
    UpdaterArguments args;

    ChangedPackage() {
        write_bytes(target, "MZ old version");
        write_bytes(package, "MZ new versioN");  // changed after download
        args.pid = 999'999'999;  // no such process
        args.package = package;
        args.size = 14;
        args.sha256 = sha256_hex("MZ new version");
        args.target = target;
    }
};

}  // namespace

TEST(Updater, RefusesAChangedPackageAndKeepsTheOldVersion) {
    const ChangedPackage p;
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", 14, sha256_hex("MZ new version")};
    ASSERT_TRUE(write_staged_record(p.folder.path(), StagedRecord{release, {}}).ok());

    EXPECT_EQ(run_updater(updater_command(p.args)), 1);
    EXPECT_EQ(read_bytes(p.target), "MZ old version");
    EXPECT_FALSE(exists(p.package));
    // The next start learns why and does not try that package again.
    const std::optional<StagedRecord> record = read_staged_record(p.folder.path());
    ASSERT_TRUE(record);
    EXPECT_EQ(classify_update_error(record->failure).kind, UpdateErrorKind::Mismatch);

    EXPECT_EQ(run_updater({"--wait", "1"}), 2);
}

// A second updater for the same package (two launches close together) waits for the first:
// while the package's turn is taken it touches nothing.
TEST(Updater, WaitsWhileAnotherUpdaterHasThePackage) {
    const ChangedPackage p;
    Result<FileLock> first = try_lock_file(p.package + ".lock");
    ASSERT_TRUE(first);
    ChildProcess second(VARNOKE_UPDATER, updater_command(p.args));
    ASSERT_TRUE(second.started());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(exists(p.package));
    first->release();
    EXPECT_EQ(second.wait(), 1);  // then refused, as above
    EXPECT_FALSE(exists(p.package));
    EXPECT_EQ(read_bytes(p.target), "MZ old version");
}

#ifdef _WIN32
TEST(Updater, PutsASignedPackageInPlaceAfterTheProgramEndsAndRestartsIt) {
    namespace fs = std::filesystem;
    if (signed_file("release.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    const ScratchFolder root;
    const std::string packages = root.file("packages");
    fs::create_directories(fs_path(root.file("current")));
    fs::create_directories(fs_path(packages));
    const std::string target = join_path(root.file("current"), "varnoke.exe");
    const std::string package = join_path(packages, "varnoke-2.0.0.exe");
    const std::string echo = root.file("restarted.txt");
    write_bytes(target, "MZ old version");
    const std::string bytes = read_bytes(signed_file("release.exe"));
    write_bytes(package, bytes);
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", bytes.size(), sha256_hex(bytes)};
    ASSERT_TRUE(write_staged_record(packages, StagedRecord{release, {}}).ok());

    // The running copy: a spinner that ends after two seconds.
    ChildProcess running(spinner_path(), {"2"});
    UpdaterArguments a;
    a.pid = running.pid();
    a.package = package;
    a.size = bytes.size();
    a.sha256 = sha256_hex(bytes);
    a.target = target;
    a.restart = true;
    a.arguments = {"--echo", echo, "--data-dir", "D:\\with space"};
    EXPECT_EQ(run_updater(updater_command(a)), 0);
    EXPECT_EQ(running.wait(), 0);  // it had ended before the file was replaced
    EXPECT_EQ(read_bytes(target), bytes);
    EXPECT_FALSE(exists(package));
    EXPECT_FALSE(exists(target + ".old"));
    EXPECT_FALSE(exists(join_path(packages, "staged.json")));
    std::string restarted;
    wait_until([&] { return !(restarted = read_bytes(echo)).empty(); });
    EXPECT_EQ(restarted, "--data-dir\nD:\\with space\n");
}

// The uninstaller of an installation whose value makes Ctrl+Shift+Esc open Varnoke gives Task
// Manager back before it removes the program (a test key is the user's own, so without the
// elevated step); the value, the copy and its folder go, then the installation.
TEST(Updater, UninstallGivesTaskManagerBackFirst) {
    const std::string key_base = "Software\\VarnokeConsoleTest\\UninstallTaskmgr";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\UninstallTaskmgr");
    const std::string copy_folder = join_path(parent_folder(program_file_path()), "taskmgr-copy-uninstall");
    const std::vector<std::string> root_options = {"--taskmgr-root", key_base, "--taskmgr-copy-folder", copy_folder};
    const ShellRoots roots = shell_roots(root_options);
    const std::string copy = join_path(copy_folder, "varnoke.exe");

    // An installation of its own: the updater beside a program that is not started.
    const std::string root = join_path(temp_folder(), "varnoke-uninstall-" + std::to_string(std::rand()));
    std::filesystem::create_directories(fs_path(join_path(root, "current")));
    std::filesystem::copy_file(fs_path(VARNOKE_UPDATER), fs_path(installed_updater(root)));
    write_bytes(installed_program(root), "not a program");
    std::filesystem::create_directories(fs_path(copy_folder));
    write_bytes(copy, "MZ copy");
    write_bytes(join_path(copy_folder, "varnoke-new.exe"), "MZ left by a stopped check");
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger", "\"" + copy + "\"").ok());
    ASSERT_TRUE(taskmgr_debugger_is_ours(roots, installed_program(root)));

    std::vector<std::string> args = {"--uninstall", "--quiet"};
    args.insert(args.end(), root_options.begin(), root_options.end());
    EXPECT_EQ(ChildProcess(installed_updater(root), args).wait(), 0);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger"));
    EXPECT_EQ(path_kind(copy_folder), PathKind::Missing);
    EXPECT_TRUE(wait_until([&] { return path_kind(root) == PathKind::Missing; }));
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\UninstallTaskmgr");
}

// The elevated step takes no roots or folders from its command line, which any program of the
// user can write when it asks for the permission prompt: a value of ours under the key it names,
// and the copy in the folder it names, stay.
TEST(Updater, RestoreTaskManagerStepTakesNoRootsFromItsCommandLine) {
    const std::string key_base = "Software\\VarnokeConsoleTest\\RestoreTaskmgr";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\RestoreTaskmgr");
    const ScratchFolder folder;
    const std::vector<std::string> root_options = {"--taskmgr-root", key_base, "--taskmgr-copy-folder", folder.path()};
    const ShellRoots roots = shell_roots(root_options);
    const std::string copy = folder.file("varnoke.exe");
    write_bytes(copy, "MZ copy");
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger", "\"" + copy + "\"").ok());
    std::vector<std::string> args = {"--restore-task-manager"};
    args.insert(args.end(), root_options.begin(), root_options.end());
    EXPECT_EQ(run_updater(args), 0);
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger"), "\"" + copy + "\"");
    EXPECT_EQ(read_bytes(copy), "MZ copy");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\RestoreTaskmgr");
}
#endif
