#pragma once
// The Settings and About pages between the View and the window: writes their globals from the
// engine's page models and connects their callbacks to the handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "settings/settings.h"
#include "settings/switches.h"
#include "settings/updates.h"
#include "sys/clock.h"
#include "sys/env.h"

class AboutPageData;
class MainWindow;
class QUrl;
class SettingsPageData;
class UiGlobalsHolder;
class UiGlobalsParent;
class UiThread;
struct View;
class UpdateWorkers;
struct ShellCalls;
struct SharedHistoryRecorder;

// What the two pages work on, kept in the View.
struct SettingsState {
    Settings settings;
    ShellRoots roots;
    std::optional<std::string> program_path;  // none when Windows does not give it
    UpdateFields updates;
    UpdateEnv update_env;                      // set by connect_settings_pages
    std::shared_ptr<UpdateWorkers> workers;    // the "updates" steps in flight
    std::optional<FileStamp> settings_seen;  // settings.txt's stamp as last looked at (reread_settings)
    SaveRetryPace save_pace;                 // of the samples' tries of a save that failed
    std::function<double()> monotonic = monotonic_seconds;  // tests set the clock of those tries
    std::string start_refusal;             // Windows' refusal of the last start-with-Windows change
    // The system has the Run key, File Explorer and Task Manager that the switches change; on
    // Linux they are off and say that it has none.
    bool windows_shell = own_system() == OwnSystem::Windows;
    std::vector<std::string> restart_args;  // what a restart after an update is given
    // Opens a local folder in the file manager; tests record the call instead.
    std::function<Result<uint32_t>(const std::string& folder)> open_folder;
    // Opens a web address in the browser; tests record the call instead.
    std::function<Result<uint32_t>(const QUrl& address)> open_link;
    std::string folder_not_opened;  // why "Open the folder" last failed; empty once it opens
    std::string toolkit_not_opened;  // why the toolkit's home page last failed to open
    std::string notes_not_opened;    // why the release notes last failed to open
};

// What the Settings and About pages reach of the app state: the View's own fields, by the same
// names. The shell makes one from its View wherever a View is handed to the pages' functions.
struct SettingsAccess {
    SettingsAccess(View& view);
    const UiGlobalsParent* globals;  // null in tests without a window
    // The window's globals, set with `globals`.
    MainWindow* main;
    SettingsPageData* data;
    AboutPageData* about;
    SettingsState& prefs;
    const std::string& data_folder;
    const bool& elevated;
    const bool& notification_area;  // a close can leave the program there (keep_running)
    const bool& nerd_out;  // the process list reads the expert view's filters
    const std::shared_ptr<SharedHistoryRecorder>& history_recorder;
    const std::function<void()>& quit;
    const ShellCalls& shell;
};

// The window's globals the two pages connect to.
struct SettingsGlobals {
    SettingsGlobals(UiGlobalsHolder& holder);
    MainWindow& main;
    SettingsPageData& data;
    AboutPageData& about;
};

// The state at start-up: settings.txt of the data folder, the switches' roots and the update
// fields from the command line.
SettingsState load_settings_state(const std::string& data_folder, const std::vector<std::string>& args,
                                  std::optional<std::string> program_path);

// A start with administrator rights brings the Task Manager copy to this version while Task
// Manager opens Varnoke (refresh_taskmgr_copy); nothing otherwise.
void refresh_task_manager_copy(const SettingsState& prefs, bool elevated);

// Start-up, before the single-instance claim: with automatic updates, a version downloaded in
// an earlier run is checked again and handed to the updater, which restarts the program (the
// launch then ends). A package that is not put in place gives the updates section's failure.
// An elevated copy leaves it for a launch with the user's rights (package_store_writer).
StagedStart put_staged_update_in_place(const std::string& data_folder, const std::vector<std::string>& args,
                                       const std::optional<std::string>& program_path, bool elevated);

// Rewrites the Settings page from the settings and what Windows holds now, and the main
// window's copies of the two switches.
void refresh_settings_page(SettingsAccess view);
// Rewrites the updates section, the prompt and the main window's badge and note.
void refresh_update_section(SettingsAccess view);

// The found version's notes page in the browser, when its notes name an https address.
void open_release_notes(SettingsAccess view);

// Rewrites the About page's texts; the licence list follows licences_shown.
void fill_about_page(SettingsAccess view);
// Fills the licence list from the built-in notices when shown, empties it otherwise.
void fill_licence_list(SettingsAccess view, bool shown);
// Everything the two pages show, at window build and on entering either page.
void refresh_settings_and_about(SettingsAccess view);

// Each sample: the update schedule, and the updates section while the page shows.
void settings_sample_step(SettingsAccess view);

// Connects both globals' callbacks and the main window's switch copies to the View held by ui,
// and gives the View the update steps' worker threads.
void connect_settings_pages(UiThread& ui, SettingsGlobals globals);

// At shutdown: puts a staged version in place (automatic updates), then stops taking update
// results and waits for running steps; before the View goes.
void stop_update_workers(SettingsAccess view);
