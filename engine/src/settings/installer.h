#pragma once
// The setup and the uninstaller at work: they put the package's programs in place, make the
// Start menu shortcut and the entry in Windows' list of apps, run the program's hooks, and take
// all of it away again, leaving the user's data folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "settings/installation.h"
#include "settings/switches.h"
#include "sys/elevation.h"

// The places of the signed-in user's installation; an error when Windows does not name the
// local application data or the Start menu folder.
Result<InstallPlaces> this_user_install_places();

// The first place of the installation that the user's own rights may not change, checked with
// these: its folder, the Start menu folder, the data folder, then the key in the list of apps;
// none when they may change them all. Those places come from what the user's programs can change
// (the environment, the user's known folders), so a setup run with administrator rights writes
// nothing where the user could not.
using MayWrite = std::function<bool(const std::string&)>;
std::optional<std::string> place_beyond_user(const InstallPlaces& places, const MayWrite& may_write_folder,
                                             const MayWrite& may_write_key);

// A failure as the setup and the uninstaller say it: its sentence, with Windows' reason and code.
std::string failure_text(const Error& error);

// Asks the installed copy that runs on the data folder to quit, and ends it when it has not
// within bound_ms. A copy started from anywhere else is left running.
void close_installed_copy(const InstallPlaces& places, uint32_t bound_ms);

// How the setup may start a program file of the installation (a hook, or Varnoke itself). Any
// program of the user may replace those files, so with administrator rights the user's own
// programs lack (Split) it starts one as the desktop user, under the desktop shell, while there
// is one; else with its own rights only a file it holds unchanged since it checked it (the bytes
// it has just written, or a file signed by the release signer), else not at all. Without rights
// apart from the user's (None, Whole) its own rights are the user's.
enum class SetupStart : uint8_t { OwnRights, AsUser, NotRun };
SetupStart setup_start(AdminKind kind, bool desktop_user, bool checked_and_held);

// Installs, updates or repairs the installation from a setup file's bytes and its package, then
// starts the installed program. One setup runs at a time (a second waits for the first, then
// goes by what is installed). Nothing is made behind a link, and the running copy is closed only
// once the folders take new files and the disk has room for them. Every file is written whole,
// the program first and the updater second; when either fails, the old installation is put back
// whole and started again. A newer installed version is left alone, with an error. Where the
// user's own rights may not change one of its places (place_beyond_user), nothing is done. What
// it starts goes by setup_start.
Result<SetupAction> run_setup(std::string_view image, const SetupPayload& payload, const InstallPlaces& places);

// The first half of the uninstall, run by the installation's updater: closes the program, runs
// its uninstall hook, removes the program's folders, then the shortcut and the registration;
// when a file cannot be removed, the shortcut and the registration stay. The updater and the
// root are left for remove_installation_rest, once the updater has ended.
Result<void> uninstall_program(const InstallPlaces& places);

// The uninstall's first step, before anything is removed. Only an administrator can take back
// the machine-wide Task Manager value, so when it is ours the updater runs again through
// Windows' permission prompt ("--restore-task-manager" alone) and the value is read back;
// before_prompt runs first (the uninstaller says why the prompt comes). A value under a key of
// the user's is taken back here, with no prompt. An error, with
// the sentence for the user, while the value stays ours: the uninstall then removes nothing, so
// Ctrl+Shift+Esc never leads to a removed program.
Result<void> give_back_task_manager(const std::string& updater, const ShellRoots& roots, const std::string& program,
                                    const std::function<void()>& before_prompt);

// What the uninstaller says before that prompt.
constexpr std::string_view taskmgr_prompt_reason =
    "Ctrl+Shift+Esc opens Varnoke for everyone on this PC. Windows now asks for administrator rights so that "
    "it opens Task Manager again.";

// The elevated step: our Task Manager value off (a kept one back) and the copy gone. False when
// the value is still ours afterwards.
bool restore_task_manager(const ShellRoots& roots, const std::string& program);

// What became of our Task Manager value: gone after the step is Removed, whatever the run said;
// a value still ours is Declined when the user said no to the prompt, else Failed.
enum class TaskmgrRemoval : uint8_t { Removed, Declined, Failed };
TaskmgrRemoval taskmgr_removal(ElevatedRun::Kind run, bool ours_after);

// The uninstaller's sentence for a value that stayed: that Task Manager still opens Varnoke,
// that Varnoke was not removed, and how to undo it. Failed names Windows' error when there is one.
std::string taskmgr_left_message(TaskmgrRemoval removal, const ShellRoots& roots, uint32_t error);

// The second half, run by a copy of the updater outside the installation once the updater ended:
// removes the updater, then the root when nothing else is left in it.
Result<void> remove_installation_rest(const std::string& root);

// Writes (again) the registration in Windows' list of apps for the installed version.
Result<void> write_uninstall_registration(const InstallPlaces& places, std::string_view version);

// After an update: the registration of the installation that holds the program file, when
// there is one, names this build's version and size again. Nothing is written for any other copy.
void refresh_uninstall_registration(const std::string& program_path);
