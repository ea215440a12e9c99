#pragma once
// The setup and the uninstaller at work: they put the package's programs in place, make the
// Start menu shortcut and the entry in Windows' list of apps, run the program's hooks, and take
// all of it away again, leaving the user's data folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "settings/installation.h"

// The places of the signed-in user's installation; an error when Windows does not name the
// local application data or the Start menu folder.
Result<InstallPlaces> this_user_install_places();

// A failure as the setup and the uninstaller say it: its sentence, with Windows' reason and code.
std::string failure_text(const Error& error);

// Asks the installed copy that runs on the data folder to quit, and ends it when it has not
// within bound_ms. A copy started from anywhere else is left running.
void close_installed_copy(const InstallPlaces& places, uint32_t bound_ms);

// Installs, updates or repairs the installation from a setup file's bytes and its package, then
// starts the installed program. One setup runs at a time (a second waits for the first, then
// goes by what is installed). Nothing is made behind a link, and the running copy is closed only
// once the folders take new files and the disk has room for them. Every file is written whole,
// the program first and the updater second; when either fails, the old installation is put back
// whole and started again. A newer installed version is left alone, with an error.
Result<SetupAction> run_setup(std::string_view image, const SetupPayload& payload, const InstallPlaces& places);

// The first half of the uninstall, run by the installation's updater: closes the program, runs
// its uninstall hook, removes the program's folders, then the shortcut and the registration;
// when a file cannot be removed, the shortcut and the registration stay. The updater and the
// root are left for remove_installation_rest, once the updater has ended.
Result<void> uninstall_program(const InstallPlaces& places);

// The second half, run by a copy of the updater outside the installation once the updater ended:
// removes the updater, then the root when nothing else is left in it.
Result<void> remove_installation_rest(const std::string& root);

// Writes (again) the registration in Windows' list of apps for the installed version.
Result<void> write_uninstall_registration(const InstallPlaces& places, std::string_view version);

// After an update: the registration of the installation that holds the program file, when
// there is one, names this build's version and size again. Nothing is written for any other copy.
void refresh_uninstall_registration(const std::string& program_path);
