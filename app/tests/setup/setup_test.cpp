// The setup from the release step, run in a prefix of its own as a user runs it: it installs
// the package it carries, registers it with Windows and starts Varnoke, repairs or updates it, or
// leaves a newer one alone; the installation's updater, run with administrator rights the
// desktop lacks (as Wine runs everything), neither downloads, updates nor uninstalls; and the
// uninstall's steps take it all away again but the data folder, with the hooks' registrations
// and Task Manager's value and copy. Along the way: a setup saved
// where its file has a second name, two setups at once, files held by a scanner or a copy that
// did not quit, and a program another one put in place of the installed one.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/program_version.h"
#include "child_process.h"
#include "release_test_files.h"
#include "scratch_folder.h"
#include "settings/installer.h"
#include "settings/instance.h"
#include "settings/settings.h"
#include "settings/switches.h"
#include "settings/update_manager.h"
#include "settings/updates.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/registry.h"
#include "sys/sha256.h"
#include "sys/shortcut.h"
#include "utf8_paths.h"
#include "wait_until.h"

namespace {

// The run's loopback HTTPS server (cmake/https-fixture): its folder of served files and its
// address. Not emptied here, as the other test programs serve from it at the same time.
struct LoopbackServer {
    std::string served;
    std::string url;
};
std::optional<LoopbackServer> loopback_server() {
    const std::string root = file_in_folder_of("VARNOKE_HTTPS_SERVER", "");
    if (root.empty()) return std::nullopt;
    std::string port = read_bytes(join_path(root, "port"));
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    if (port.empty()) return std::nullopt;
    return LoopbackServer{join_path(root, "served"), "https://localhost:" + port + "/"};
}

// Wine's shell keeps no properties in a shortcut: it takes the app user model id and drops it.
bool under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Ends a Varnoke that a failed check left running, which would keep the test's Wine session up.
struct EndsInstalledCopy {
    const InstallPlaces& places;
    ~EndsInstalledCopy() { close_installed_copy(places, 10'000); }
};

std::optional<std::string> registered(const InstallPlaces& places, std::string_view name) {
    return reg_read_text(RegistryRoot::CurrentUser, places.uninstall_key, name);
}

// A file held open as another program holds it: a scanner reading it (sharing reading only), or
// a copy of Varnoke still running from it (sharing reading and deleting, as Windows holds a
// running program's file: it can be renamed, not replaced).
UniqueHandle hold_file(const std::string& path, DWORD share) {
    return UniqueHandle(CreateFileW(to_wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the process shows the setup's window that says it is at work.
bool shows_working_window(uint32_t pid) {
    struct Search {
        uint32_t pid;
        bool found = false;
    } search{pid};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (owner == s.pid && IsWindowVisible(window) && std::wstring_view(name) == L"VarnokeWorkingWindow")
                s.found = true;
            return !s.found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool still_runs(uint32_t pid) {
    const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

TEST(Setup, InstallsAndTheUninstallCommandRemovesAllButTheData) {
    const std::string setup = release_file("varnoke-setup.exe");
    if (setup.empty()) GTEST_SKIP() << "VARNOKE_RELEASE_FILES is not set (ctest sets it)";
    const Result<InstallPlaces> found = this_user_install_places();
    ASSERT_TRUE(found) << found.error().message;
    const InstallPlaces& places = *found;
    const std::string program = installed_program(places.root);
    ASSERT_FALSE(exists(program)) << "the prefix is not a fresh one";
    const EndsInstalledCopy ends{places};

    // 1. The setup installs and starts Varnoke.
    ASSERT_EQ(ChildProcess(setup, {"--quiet"}).wait(), 0);
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_EQ(read_bytes(installed_updater(places.root)), read_bytes(release_file("varnoke-updater.exe")));
    ASSERT_EQ(installed_root(program), places.root);
    const UpdateFields fields = initial_update_fields(update_config({}), installed_root(program).has_value(), Settings{}, 0);
    EXPECT_NE(fields.state.kind, UpdateStateKind::Unavailable);

    const std::optional<StartMenuShortcut> shortcut = read_start_menu_shortcut(places.shortcut);
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->target, program);
    if (!under_wine()) {
        EXPECT_EQ(shortcut->app_id, "QuembyLab.Varnoke");
    }

    EXPECT_EQ(registered(places, "DisplayName"), "Varnoke");
    EXPECT_EQ(registered(places, "DisplayVersion"), program_version());
    EXPECT_EQ(registered(places, "Publisher"), VARNOKE_MAKER);
    EXPECT_EQ(registered(places, "InstallLocation"), places.root);
    EXPECT_EQ(registered(places, "DisplayIcon"), program + ",0");
    const std::optional<std::string> uninstall = registered(places, "QuietUninstallString");
    ASSERT_TRUE(uninstall);
    EXPECT_TRUE(reg_value_exists(RegistryRoot::CurrentUser, places.uninstall_key, "EstimatedSize"));

    const ShellRoots roots;
    EXPECT_TRUE(explorer_verb_present(roots.explorer_root));  // the install hook ran
    RunningInstance running;
    ASSERT_TRUE(wait_until([&] {
        running = find_running_instance(places.data_folder);
        return running.kind == RunningInstance::Running;
    }));
    EXPECT_EQ(running.record->exe, program);

    // The user turns on what the uninstall takes back. Task Manager's value names a copy in the
    // machine's programs folder, never the user's own program file.
    set_taskmgr_replacement(roots, true, program, signed_by_release_signer);
    ASSERT_FALSE(set_autostart(roots.autostart_key, true, "\"" + program + "\" --startup"));
    ASSERT_TRUE(taskmgr_debugger_is_ours(roots, program));
    const std::optional<std::string> copy = taskmgr_copy_file(roots);
    ASSERT_TRUE(copy);
    EXPECT_EQ(reg_read_text(RegistryRoot::LocalMachine, roots.taskmgr_key, "Debugger"), "\"" + *copy + "\"");
    EXPECT_EQ(read_bytes(*copy), read_bytes(release_file("varnoke.exe")));

    // 2. The setup again, over the same version, repairs: it closes the running copy, writes the
    // installation whole again and starts Varnoke anew. The user saved it in Downloads, where the
    // file has a second name; the user turned the Explorer entry off, and a repair keeps that.
    // Another setup is at work meanwhile: this one shows its window at once and waits its turn.
    set_explorer_verb(roots.explorer_root, false, program);
    const std::string downloads = join_path(env_var("USERPROFILE").value_or(""), "Downloads");
    std::filesystem::create_directories(fs_path(downloads));
    const std::string saved = join_path(downloads, "varnoke-setup.exe");
    ASSERT_TRUE(CopyFileW(to_wide(setup).c_str(), to_wide(saved).c_str(), FALSE));
    const std::wstring second_name = to_wide(join_path(downloads, "varnoke-setup (1).exe"));
    DeleteFileW(second_name.c_str());
    ASSERT_TRUE(CreateHardLinkW(second_name.c_str(), to_wide(saved).c_str(), nullptr));
    const uint32_t first_pid = running.record->pid;
    Result<FileLock> turn = try_lock_file(join_path(places.root, "setup.lock"));
    ASSERT_TRUE(turn) << turn.error().message;
    {
        ChildProcess second(saved, {});
        EXPECT_TRUE(wait_until([&] { return shows_working_window(second.pid()); }));
        EXPECT_TRUE(still_runs(second.pid()));
        const RunningInstance before_turn = find_running_instance(places.data_folder);
        EXPECT_TRUE(before_turn.record && before_turn.record->pid == first_pid);
        turn->release();
        EXPECT_EQ(second.wait(), 0);
    }
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_EQ(registered(places, "DisplayVersion"), program_version());
    EXPECT_FALSE(explorer_verb_present(roots.explorer_root));
    set_explorer_verb(roots.explorer_root, true, program);
    ASSERT_TRUE(wait_until([&] {
        running = find_running_instance(places.data_folder);
        return running.kind == RunningInstance::Running && running.record->pid != first_pid;
    }));

    // A repair that cannot write the updater (a scanner holds it) puts the old installation back
    // whole and starts the copy it closed again.
    {
        const UniqueHandle scanner = hold_file(installed_updater(places.root), FILE_SHARE_READ);
        ASSERT_TRUE(scanner);
        EXPECT_EQ(ChildProcess(setup, {"--quiet"}).wait(), 1);
    }
    // Wine's ReplaceFileW leaves an empty "rf*.tmp" beside a file it could not replace (Windows
    // does not); the uninstall would leave the folder for it.
    if (under_wine())
        for (const auto& entry : std::filesystem::directory_iterator(fs_path(places.root)))
            if (entry.path().filename().u8string().starts_with(u8"rf") && entry.path().extension() == ".tmp")
                std::filesystem::remove(entry.path());
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_EQ(registered(places, "DisplayVersion"), program_version());
    const uint32_t before_failed_repair = running.record->pid;
    ASSERT_TRUE(wait_until([&] {
        running = find_running_instance(places.data_folder);
        return running.kind == RunningInstance::Running && running.record->pid != before_failed_repair;
    }));

    // Over a newer installation the setup changes nothing; over an older one it updates it, and
    // the updated hook names the version now in place.
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, places.uninstall_key, "DisplayVersion", "99.0").ok());
    EXPECT_EQ(ChildProcess(setup, {"--quiet"}).wait(), 1);
    EXPECT_EQ(registered(places, "DisplayVersion"), "99.0");
    EXPECT_EQ(find_running_instance(places.data_folder).record, running.record);
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, places.uninstall_key, "DisplayVersion", "0.9").ok());
    // A copy that does not quit in time still holds its program file: the setup moves it aside,
    // as the updater does, rather than fail after writing the updater.
    {
        const UniqueHandle lingering = hold_file(program, FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(lingering);
        ASSERT_EQ(ChildProcess(setup, {"--quiet"}).wait(), 0);
    }
    EXPECT_EQ(registered(places, "DisplayVersion"), program_version());
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_TRUE(explorer_verb_present(roots.explorer_root));
    const uint32_t before_setup_update = running.record->pid;
    ASSERT_TRUE(wait_until([&] {
        running = find_running_instance(places.data_folder);
        return running.kind == RunningInstance::Running && running.record->pid != before_setup_update;
    }));

    // Another program of the user put a program of its own in place of the installed one and
    // registered it as older. The setup updates, but runs that program's hook only where its
    // rights are no more than the user's: with administrator rights the desktop lacks and no
    // desktop shell to start it under (as Wine runs everything), not at all. The hook would have
    // ended before the setup did.
    {
        const ScratchFolder scratch;
        const std::string record = scratch.file("started.txt");
        const EnvOverride recording("VARNOKE_SPINNER_RECORD", record.c_str());
        close_installed_copy(places, 10'000);
        const std::string planted = read_bytes(spinner_path());
        write_bytes(program, planted);
        ASSERT_EQ(read_bytes(program), planted);
        ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, places.uninstall_key, "DisplayVersion", "0.9.0").ok());
        ASSERT_EQ(ChildProcess(setup, {"--quiet"}).wait(), 0);
        if (admin_kind() == AdminKind::Split && !desktop_shell_runs()) {
            EXPECT_EQ(path_kind(record), PathKind::Missing) << read_bytes(record);
        } else {
            EXPECT_EQ(read_bytes(record), "--hook-obsolete\n");
        }
    }
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_EQ(registered(places, "DisplayVersion"), program_version());
    const uint32_t before_replaced = running.record->pid;
    ASSERT_TRUE(wait_until([&] {
        running = find_running_instance(places.data_folder);
        return running.kind == RunningInstance::Running && running.record->pid != before_replaced;
    }));

    // 3. Any program of the user can ask the permission prompt for the installation's updater,
    // with a command line of its own. With administrator rights the desktop lacks (as Wine runs
    // everything and starts no desktop shell), it downloads nothing, puts nothing in place and
    // starts nothing: exit code 3.
    const std::optional<LoopbackServer> server = loopback_server();
    ASSERT_TRUE(server) << "VARNOKE_HTTPS_SERVER is not set (ctest sets it)";
    const std::string next_package = read_bytes(next_release_file("varnoke.exe"));
    ASSERT_FALSE(next_package.empty()) << "VARNOKE_NEXT_RELEASE_FILES is not set (ctest sets it)";
    // Names of this test's own, beside what the other test programs serve.
    std::string list = read_bytes(next_release_file("releases.json"));
    const std::string package_name = "setup-test-varnoke.exe";
    list.replace(list.find("\"varnoke.exe\""), 13, "\"" + package_name + "\"");
    std::filesystem::create_directories(fs_path(server->served));
    write_bytes(join_path(server->served, package_name), next_package);
    write_bytes(join_path(server->served, "setup-test-releases.json"), list);
    const UpdateConfig config{server->url + "setup-test-releases.json", places.root};
    const LookResult look = update_look_step(LookRequest{config, 1, true}, UpdateNetwork{});
    ASSERT_FALSE(look.error) << static_cast<int>(look.error->kind) << " " << look.error->message;
    ASSERT_TRUE(look.release);
    EXPECT_EQ(look.release->version, VARNOKE_NEXT_VERSION);
    const std::vector<std::string> download = download_command(DownloadArguments{{config.feed, {}}, *look.release});
    EXPECT_EQ(ChildProcess(installed_updater(places.root), download).wait(), updater_refused_exit_code);
    const std::string store = package_store(places.root);
    EXPECT_FALSE(read_staged_record(store));
    // Staged as a copy without administrator rights stages it, the package waits in the store.
    const Result<std::string> staged =
        download_package(config, UpdateNetwork{}, places.root, *look.release, signed_by_release_signer);
    ASSERT_TRUE(staged) << staged.error().message;
    UpdaterArguments apply;
    apply.pid = running.record->pid;
    apply.package = join_path(store, package_name);
    apply.size = look.release->size;
    apply.sha256 = look.release->sha256;
    apply.target = program;
    apply.restart = true;
    EXPECT_EQ(ChildProcess(installed_updater(places.root), updater_command(apply)).wait(), updater_refused_exit_code);
    EXPECT_EQ(read_bytes(program), read_bytes(release_file("varnoke.exe")));
    EXPECT_EQ(read_bytes(apply.package), next_package);
    const std::optional<StagedRecord> waiting = read_staged_record(store);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->failure, "");
    EXPECT_EQ(find_running_instance(places.data_folder).record, running.record);

    // 4. The uninstall command, run the same way, removes nothing.
    const std::vector<std::string> command = split_command_line(*uninstall);
    ASSERT_GE(command.size(), 1u);
    EXPECT_EQ(ChildProcess(command[0], {command.begin() + 1, command.end()}).wait(), updater_refused_exit_code);
    EXPECT_EQ(registered(places, "DisplayName"), "Varnoke");
    EXPECT_EQ(path_kind(program), PathKind::File);
    EXPECT_TRUE(taskmgr_debugger_is_ours(roots, program));

    // Its steps, as the uninstaller takes them without administrator rights, close Varnoke and
    // remove everything but the data folder, Task Manager's value first: the updater's own
    // elevated step, which it still takes, gives that back. While a scanner holds the program
    // file it fails, and keeps the shortcut and the entry in the list of apps.
    ASSERT_TRUE(give_back_task_manager(installed_updater(places.root), roots, program, [] {}).ok());
    {
        const UniqueHandle scanner = hold_file(program, FILE_SHARE_READ);
        ASSERT_TRUE(scanner);
        EXPECT_FALSE(uninstall_program(places).ok());
        EXPECT_EQ(registered(places, "DisplayName"), "Varnoke");
        EXPECT_EQ(path_kind(places.shortcut), PathKind::File);
        EXPECT_EQ(path_kind(program), PathKind::File);
    }
    ASSERT_TRUE(uninstall_program(places).ok());
    EXPECT_TRUE(remove_installation_rest(places.root).ok());
    EXPECT_TRUE(wait_until([&] { return path_kind(places.root) == PathKind::Missing; }));
    EXPECT_EQ(path_kind(places.shortcut), PathKind::Missing);
    EXPECT_FALSE(registered(places, "DisplayName"));
    EXPECT_FALSE(explorer_verb_present(roots.explorer_root));
    EXPECT_FALSE(taskmgr_debugger_is_ours(roots, program));
    EXPECT_FALSE(reg_value_exists(RegistryRoot::LocalMachine, roots.taskmgr_key, "Debugger"));
    EXPECT_EQ(path_kind(parent_folder(*copy)), PathKind::Missing);
    EXPECT_FALSE(autostart_value_present(roots.autostart_key));
    EXPECT_EQ(find_running_instance(places.data_folder).kind, RunningInstance::NotRunning);
    EXPECT_EQ(path_kind(places.data_folder), PathKind::Folder);
}
