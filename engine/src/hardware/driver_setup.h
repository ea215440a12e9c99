#pragma once
// The sensor driver's setup as the "sensor-setup" worker runs it: download the installer, run
// it with administrator rights where only administrators can change it, remove the download and
// say how it went.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hardware/driver_install.h"
#include "hardware/sensor_overview.h"
#include "sys/elevation.h"

constexpr const char* downloading_driver_text = "Downloading PawnIO from GitHub.";
constexpr const char* setup_not_started_text = "Varnoke could not start the set-up.";
constexpr const char* waiting_for_installer_text = "Waiting for the PawnIO installer. Windows asks for permission first.";

// How running the installer went: it ran and ended, the permission prompt was declined, or it
// did not start, with the reason.
struct InstallerRun {
    enum class Kind : uint8_t { Ran, Declined, NotStarted };
    Kind kind = Kind::NotStarted;
    std::string reason;  // NotStarted
    bool operator==(const InstallerRun&) const = default;
};

// The installer started through the permission prompt: "Windows error {}" when it did not start.
InstallerRun installer_run(const ElevatedRun& run);

// Where a set-up puts the installer. With administrator rights, in a folder only administrators
// can change (administrators_setup_folder), where the elevated installer is started straight
// from; without, in a new folder of the user's own in the temporary folder ("Varnoke-sensors-"
// and 16 hexadecimal digits of suffix), from where the elevated step below copies it to that
// folder before running it. Elevated without a Program Files folder, none fits: empty.
struct SetupFolder {
    std::string path;
    InstallerFolder kind = InstallerFolder::User;
    bool operator==(const SetupFolder&) const = default;
};
SetupFolder driver_setup_folder(bool elevated, const std::optional<std::string>& program_files,
                                const std::string& temp_folder, uint64_t suffix);

// "Varnoke-sensors" in Program Files, where only administrators can add or change a file. (The
// temporary folders and ProgramData let every user make files and folders; Windows' own Temp
// folder, too. Program Files lets users only read.) program_files is Windows' known folder
// (program_files_folder), never the environment's %ProgramFiles%, which the user's own settings
// can change. None without a Program Files folder.
std::optional<std::string> administrators_setup_folder(const std::optional<std::string>& program_files);

// The elevated step: this program started with administrator rights as
// "--sensor-driver-setup <installer>" by an unelevated set-up. Until the step runs, any program
// of the user could change the installer or put a DLL beside it, so the step copies it into
// folder (made new for administrators alone), checks it there as right before any start
// (check_installer_before_start), runs it with run and waits, then removes the copy and the
// folder. Its end is its exit code.
constexpr const char* sensor_setup_step_option = "--sensor-driver-setup";
enum class SetupStepEnd : uint32_t {
    Ran = 0,
    NotCopied = 3,
    Refused = 4,
    NotStarted = 5,
    Declined = 1223,  // ERROR_CANCELLED, as a prompt declined
};
SetupStepEnd run_setup_step(const std::string& installer, const std::optional<std::string>& folder,
                            const std::function<ElevatedRun(const std::string& installer)>& run);
// What the step's exit code tells the set-up.
InstallerRun setup_step_run(uint32_t exit_code);

// What the worker reaches outside itself. The posts give false once the window's event loop is
// gone.
struct DriverSetupSteps {
    std::string folder;  // where the download goes; empty when no folder fits
    InstallerFolder folder_kind = InstallerFolder::User;
    std::function<InstallerDownload(const std::string& folder)> download;
    // Why the installer must not start now (installer_start_refusal); none when it may.
    std::function<std::optional<std::string>(const std::string& installer)> check_before_start;
    std::function<InstallerRun(const std::string& installer)> run_installer;  // waits for it
    std::function<std::optional<std::string>()> find_library;
    std::function<bool(const std::string& text)> post_progress;
    std::function<bool(const DriverInstallOutcome& outcome)> post_outcome;
};

// One setup, from the download to the posted outcome.
void run_driver_setup(const DriverSetupSteps& steps);

// The real steps: the folder driver_setup_folder gives for this process, the release download
// (whose signature line goes through post_progress), the installer run straight (elevated) or
// through the elevated step of this program, either with its prompt owned by owner_window, and
// the driver library's finder.
DriverSetupSteps real_driver_setup_steps(void* owner_window, std::function<bool(const std::string&)> post_progress,
                                         std::function<bool(const DriverInstallOutcome&)> post_outcome);

// The System info page's set-up line: none, a set-up under way with its step, or how the last
// one ended. While it shows a set-up under way no second one starts.
struct SensorSetupLine {
    enum class Kind : uint8_t { None, Progress, Outcome };
    Kind kind = Kind::None;
    std::string text;
    bool problem = false;  // the line reports a failure (the page offers the button again)
    bool operator==(const SensorSetupLine&) const = default;
};

// The line once the set-up ended; an installed driver reads the sensors only with
// administrator rights.
SensorSetupLine setup_outcome_line(const DriverInstallOutcome& outcome, bool elevated);
// A set-up whose thread could not start: a failure, so the button comes back.
SensorSetupLine setup_not_started_line();

// The line as the page model takes it.
DriverInstallState driver_install_state(const SensorSetupLine& line);
