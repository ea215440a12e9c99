// The updater program: it refuses a package that was changed after download, keeping the old
// version and starting nothing, acts only on its own installation's staged package and program,
// and with administrator rights the desktop does not have (as Wine runs everything) does nothing
// that its command line names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "child_process.h"
#include "scratch_folder.h"
#include "settings/installation.h"
#include "settings/installer.h"
#include "settings/switches.h"
#include "settings/update_manager.h"
#include "settings/versions.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/registry.h"
#include "sys/sha256.h"
#include "signed_files.h"
#include "wait_until.h"

namespace {

// Runs the updater with the arguments and gives its exit code (-1 when it did not run).
int run_updater(const std::string& updater, const std::vector<std::string>& args) {
    return ChildProcess(updater, args).wait();
}

// Whether the updater acts on its command line here, as it decides; not under Wine, where
// every program runs with administrator rights and no desktop shell runs.
bool updater_acts_here() { return updater_may_act(admin_kind(), desktop_shell_elevated()); }

// An installation of its own: the updater beside the program's folder, whose program is a copy
// of the spinner ("--echo <file>" leaves a file when it is started), and the package store.
struct Installation {
    ScratchFolder root;
    std::string updater = installed_updater(root.path());
    std::string target = installed_program(root.path());
    std::string store = package_store(root.path());
    std::string target_bytes;

    Installation() {
        std::filesystem::create_directories(fs_path(parent_folder(target)));
        std::filesystem::create_directories(fs_path(store));
        std::filesystem::copy_file(fs_path(VARNOKE_UPDATER), fs_path(updater));
        std::filesystem::copy_file(fs_path(spinner_path()), fs_path(target));
        target_bytes = read_bytes(target);
    }
};

// A package changed after download in the installation's store, with its record, and the
// updater's arguments for it: no program to wait for, and a restart that would leave ran.
struct ChangedPackage {
    Installation install;
    ScratchFolder outside;
    std::string package = join_path(install.store, "varnoke-2.0.0.exe");
    std::string ran = outside.file("ran.txt");
    UpdaterArguments args;

    ChangedPackage() {
        write_bytes(package, "MZ new versioN");  // changed after download
        const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", 14, sha256_hex("MZ new version")};
        EXPECT_TRUE(write_staged_record(install.store, StagedRecord{release, {}}).ok());
        args.pid = 999'999'999;  // no such process
        args.package = package;
        args.size = 14;
        args.sha256 = sha256_hex("MZ new version");
        args.target = install.target;
        args.restart = true;
        args.arguments = {"--echo", ran};
    }
};

// Whether a program the updater started has left its file. Once the updater has ended, a
// program started now leaving its own file gives one started before it as long to do the same.
bool left_file(const std::string& file) {
    const ScratchFolder later;
    const std::string mark = later.file("later.txt");
    EXPECT_EQ(ChildProcess(spinner_path(), {"--echo", mark}).wait(), 0);
    EXPECT_TRUE(exists(mark));
    return exists(file);
}

}  // namespace

TEST(Updater, RefusesAChangedPackageKeepsTheOldVersionAndStartsNothing) {
    if (!updater_acts_here()) GTEST_SKIP() << "the updater runs with administrator rights the desktop lacks";
    const ChangedPackage p;
    EXPECT_EQ(run_updater(p.install.updater, updater_command(p.args)), 1);
    EXPECT_EQ(read_bytes(p.install.target), p.install.target_bytes);
    EXPECT_FALSE(exists(p.package));
    // The next start learns why and does not try that package again.
    const std::optional<StagedRecord> record = read_staged_record(p.install.store);
    ASSERT_TRUE(record);
    EXPECT_EQ(classify_update_error(record->failure).kind, UpdateErrorKind::Mismatch);
    EXPECT_FALSE(left_file(p.ran));

    EXPECT_EQ(run_updater(p.install.updater, {"--wait", "1"}), 2);
}

// A second updater for the same package (two launches close together) waits for the first:
// while the package's turn is taken it touches nothing.
TEST(Updater, WaitsWhileAnotherUpdaterHasThePackage) {
    if (!updater_acts_here()) GTEST_SKIP() << "the updater runs with administrator rights the desktop lacks";
    ChangedPackage p;
    p.args.restart = false;
    Result<FileLock> first = try_lock_file(p.package + ".lock");
    ASSERT_TRUE(first);
    ChildProcess second(p.install.updater, updater_command(p.args));
    ASSERT_TRUE(second.started());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(exists(p.package));
    first->release();
    EXPECT_EQ(second.wait(), 1);  // then refused, as above
    EXPECT_FALSE(exists(p.package));
    EXPECT_EQ(read_bytes(p.install.target), p.install.target_bytes);
}

// Whatever its command line names beside its own installation's staged package and program, the
// updater deletes, writes and starts none of it: exit code 1, or 3 where it has administrator
// rights the desktop lacks.
TEST(Updater, TouchesNothingItDidNotStage) {
    const int refused = updater_acts_here() ? 1 : updater_refused_exit_code;
    struct Case {
        const char* what;
        std::function<void(ChangedPackage&)> change;
    };
    const Case cases[] = {
        {"a package outside the store",
         [](ChangedPackage& p) {
             p.args.package = p.outside.file("victim.txt");
             write_bytes(p.args.package, "the user's own file");
         }},
        {"a package its record does not name",
         [](ChangedPackage& p) {
             p.args.package = join_path(p.install.store, "victim.txt");
             write_bytes(p.args.package, "the user's own file");
         }},
        {"another program",
         [](ChangedPackage& p) {
             p.args.target = p.outside.file("tool");
             std::filesystem::copy_file(fs_path(spinner_path()), fs_path(p.args.target));
         }},
    };
    for (const Case& c : cases) {
        ChangedPackage p;
        c.change(p);
        const std::string package_bytes = read_bytes(p.args.package);
        const std::string target_bytes = read_bytes(p.args.target);
        const std::string record = read_bytes(staged_record_path(p.install.store));
        EXPECT_EQ(run_updater(p.install.updater, updater_command(p.args)), refused) << c.what;
        EXPECT_EQ(read_bytes(p.args.package), package_bytes) << c.what;
        EXPECT_EQ(read_bytes(p.args.target), target_bytes) << c.what;
        EXPECT_FALSE(exists(p.args.target + ".old")) << c.what;
        EXPECT_EQ(read_bytes(staged_record_path(p.install.store)), record) << c.what;
        EXPECT_FALSE(left_file(p.ran)) << c.what;
    }
}

#ifdef _WIN32
// Any program of the user can ask the permission prompt for the signed updater with a command
// line of its own. With administrator rights the desktop lacks (Wine's), it ends with exit code
// 3 at once: no package put in place, refused or deleted, nothing started, nothing uninstalled.
TEST(Updater, ElevatedStartsAndDeletesNothingItsCommandLineNames) {
    if (updater_acts_here()) GTEST_SKIP() << "the updater runs without administrator rights here";
    const Installation install;
    const ScratchFolder x;
    const std::string ran = x.file("ran.txt");
    const std::string victim = x.file("victim.txt");
    write_bytes(victim, "the user's own file");
    const std::string tool = x.file("tool.exe");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(tool));
    const std::vector<std::string> restart = {"--restart", "--", "--echo", ran, "--report-file", ran};
    const auto with_restart = [&](std::vector<std::string> command) {
        command.insert(command.end(), restart.begin(), restart.end());
        return command;
    };
    std::vector<std::vector<std::string>> commands = {
        with_restart({"--wait", "77777", "--package", x.file("none.pkg"), "--size", "1", "--sha256",
                      std::string(64, '0'), "--target", tool}),
        with_restart({"--wait", "77777", "--package", victim, "--size", "1", "--sha256", std::string(64, '0'),
                      "--target", install.target}),
    };
    // The installation's own staged package, signed and whole.
    std::string package;
    if (!signed_file("release.exe").empty()) {
        const std::string bytes = read_bytes(signed_file("release.exe"));
        package = join_path(install.store, "varnoke-2.0.0.exe");
        write_bytes(package, bytes);
        const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", bytes.size(), sha256_hex(bytes)};
        ASSERT_TRUE(write_staged_record(install.store, StagedRecord{release, {}}).ok());
        UpdaterArguments a{999'999'999, package, bytes.size(), sha256_hex(bytes), install.target, false, {}};
        commands.push_back(with_restart(updater_command(a)));
        commands.push_back(download_command(DownloadArguments{{"https://example.test/releases.json", {}}, release}));
    }
    commands.push_back({"--uninstall", "--quiet"});
    commands.push_back({"--remove-installation", install.root.path(), "--after", "999999999"});
    for (const std::vector<std::string>& command : commands) {
        std::string named;
        for (const std::string& argument : command) named += argument + " ";
        EXPECT_EQ(run_updater(install.updater, command), updater_refused_exit_code) << named;
        EXPECT_TRUE(exists(victim));
        EXPECT_EQ(read_bytes(tool), install.target_bytes);
        EXPECT_EQ(read_bytes(install.target), install.target_bytes);
        EXPECT_TRUE(exists(install.updater));
        if (!package.empty()) {
            EXPECT_TRUE(exists(package));
            EXPECT_EQ(read_staged_record(install.store)->failure, "");
        }
        EXPECT_FALSE(left_file(ran));
    }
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
    EXPECT_EQ(run_updater(VARNOKE_UPDATER, args), 0);
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger"), "\"" + copy + "\"");
    EXPECT_EQ(read_bytes(copy), "MZ copy");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\RestoreTaskmgr");
}
#endif
