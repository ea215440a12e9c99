// varnoke-updater: waits for Varnoke to end, checks the downloaded package again, runs the old
// version's "--hook-obsolete", puts the package in place of the program file (the old one comes
// back when that fails, and the package's record then says why), runs the new version's
// "--hook-updated" and, when asked, starts it with the arguments it was given. The package is
// held open against any change from its check until the new version has started; a second
// updater for the same package waits until the first is done. It acts only on a package that
// its own installation's store holds and records, for that installation's program; a refused
// package starts nothing.
// Exit codes: 0 done, 1 the package was refused or could not be put in place, 2 bad arguments.
//
// Started with administrator rights that the desktop does not have (updater_may_act), as any
// program of the user can start it through the permission prompt, it does nothing but
// "--restore-task-manager": exit code 3.
//
// "--download" with a release's feed, version, package, size and checksum downloads it into the
// installation's package store and records it, for an elevated Varnoke, which writes nothing
// in the installation itself. Exit codes: download_exit_code's, 2 bad arguments or not an
// installation.
//
// It is also the installation's uninstaller, as Windows' list of apps calls it:
// "--uninstall [--quiet]" removes the installation but the user's data folder and says so (not
// with --quiet); a copy of it outside the installation then removes the updater itself
// ("--remove-installation <root> --after <pid>", once that uninstaller has ended, however late).
// Exit codes: 0 removed, 1 failed, 2 not an installation. When Task Manager opens Varnoke, the
// uninstall first runs it again with administrator rights, "--restore-task-manager", to give
// Task Manager back (exit code 0 when the value is no longer ours, else 1), and removes nothing
// while the value stays.

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "base/text.h"
#include "base/option_value.h"
#include "settings/installer.h"
#include "settings/update_manager.h"
#include "settings/versions.h"
#include "sys/console.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/instance.h"
#include "sys/own_copy.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/system.h"

namespace {

// Two launches close together can each start an updater for the same package: they take
// turns, and the later one finds the package already gone. The earlier may wait a minute for
// the program and another for the new version's hook.
constexpr int turn_attempts = 1500;
constexpr auto turn_wait = std::chrono::milliseconds(100);

std::optional<FileLock> wait_for_turn(const std::string& package) {
    for (int attempt = 0; attempt < turn_attempts; ++attempt) {
        if (Result<FileLock> lock = try_lock_file(package + ".lock")) return std::move(*lock);
        std::this_thread::sleep_for(turn_wait);
    }
    return std::nullopt;
}

void start(const std::string& program, std::vector<std::string> arguments, bool wait) {
    arguments.insert(arguments.begin(), program);
    const Result<uint32_t> started = start_process(program, quote_command_line(arguments), parent_folder(program), false);
    if (started && wait) (void)wait_for_process_end(*started, 60'000);
}

int update(const UpdaterArguments& a) {
    if (!updater_arguments_are_own(a, parent_folder(program_file_path()))) return 1;
    const std::optional<FileLock> turn = wait_for_turn(a.package);
    if (!turn) return 1;
    if (!wait_for_process_end(a.pid, 60'000)) {
        staged_package_failed(a.package, "Varnoke did not end in time, so the new version was not put in place");
        return 1;
    }
    UpdateRelease release;
    release.package = a.package;
    release.size = a.size;
    release.sha256 = a.sha256;
    // The package's record goes or says why before the program starts again, so that a restart
    // never tries the same package twice.
    bool passed = false;
    ReplacementSteps steps;
    steps.before_replace = [&a, &passed] {
        passed = true;
        start(a.target, {"--hook-obsolete"}, true);
    };
    steps.while_held = [&a] {
        staged_package_put_in_place(a.package);
        start(a.target, {"--hook-updated"}, true);
        if (a.restart) start(a.target, a.arguments, false);
    };
    const Result<void> done = put_package_in_place(a.package, a.target, release, signed_by_release_signer, steps);
    // A package that passed its check but could not be written leaves the old version, which
    // starts again when a restart was asked; a refused package starts nothing.
    if (!done) {
        staged_package_failed(a.package, done.error().message);
        if (passed && a.restart) start(a.target, a.arguments, false);
    }
    return done ? 0 : 1;
}

int download(const std::vector<std::string>& args) {
    const std::optional<DownloadArguments> a = parse_download_command(args);
    const std::string root = parent_folder(program_file_path());
    if (!a || installed_root(installed_program(root)) != root) return 2;
    const Result<std::string> stored =
        download_package(a->config, UpdateNetwork{}, root, a->release, signed_by_release_signer);
    return static_cast<int>(
        download_exit_code(stored ? std::nullopt : std::optional(classify_update_error(stored.error().message))));
}

void tell(bool quiet, const std::string& text) {
    if (!quiet) show_information_message(text);
}

void tell_failure(bool quiet, const std::string& text) {
    if (!quiet) show_error_message(text);
}

int uninstall(const std::vector<std::string>& args) {
    const bool quiet = std::find(args.begin(), args.end(), "--quiet") != args.end();
    const std::string root = parent_folder(program_file_path());
    Result<InstallPlaces> places = this_user_install_places();
    if (!places) {
        tell_failure(quiet, places.error().message);
        return 1;
    }
    // Only a whole installation is removed: this updater beside the program's folder.
    if (installed_root(installed_program(root)) != root) {
        tell_failure(quiet, "This is not an installed Varnoke, so there is nothing to remove.");
        return 2;
    }
    places->root = root;
    const ShellRoots roots = shell_roots(args);
    const auto say_why = [quiet] { tell(quiet, std::string(taskmgr_prompt_reason)); };
    if (Result<void> given = give_back_task_manager(program_file_path(), roots, installed_program(root), say_why);
        !given) {
        tell(quiet, given.error().message);
        return 1;
    }
    if (Result<void> removed = uninstall_program(*places); !removed) {
        tell_failure(quiet, uninstall_failed_message(root, failure_text(removed.error())));
        return 1;
    }
    const Result<uint32_t> rest =
        start_own_copy({"--remove-installation", root, "--after", std::to_string(current_process_id())});
    tell(quiet, uninstalled_message(places->data_folder, root,
                                    rest ? std::nullopt : std::optional<std::string>(failure_text(rest.error()))));
    return 0;
}

// Run through the permission prompt, which any program of the user can ask for with any
// arguments: it takes no roots or folders from them, only the machine's own.
int restore_task_manager_step() {
    return restore_task_manager(ShellRoots{}, installed_program(parent_folder(program_file_path()))) ? 0 : 1;
}

int refuse_elevated(const std::vector<std::string>& args) {
    if (!args.empty() && args.front() == "--uninstall")
        tell_failure(std::find(args.begin(), args.end(), "--quiet") != args.end(),
                     "The uninstaller was started with administrator rights, so it removed nothing. Start it "
                     "without them.");
    return updater_refused_exit_code;
}

int remove_rest(const std::vector<std::string>& args) {
    const std::string* root = option_value(args, "--remove-installation");
    const std::string* after = option_value(args, "--after");
    const std::optional<uint32_t> pid = after ? parse_whole_number<uint32_t>(*after) : std::nullopt;
    if (!root || !pid) return 2;
    // However long the uninstaller's closing message stays open.
    if (!wait_for_process_end(*pid, wait_without_end_ms)) return 1;
    return remove_installation_rest(*root) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = program_arguments(argc, argv);
    if (!args.empty() && args.front() == "--restore-task-manager") return restore_task_manager_step();
    if (!updater_may_act(admin_kind(), desktop_shell_elevated())) return refuse_elevated(args);
    if (!args.empty() && args.front() == "--uninstall") return uninstall(args);
    if (!args.empty() && args.front() == "--remove-installation") return remove_rest(args);
    if (!args.empty() && args.front() == "--download") return download(args);
    const std::optional<UpdaterArguments> a = parse_updater_command(args);
    return a ? update(*a) : 2;
}
