/*
 * Runs the sensor driver's set-up from download to posted outcome, and builds the real steps it
 * calls. driver_setup_folder picks the download folder. real_driver_setup_steps wraps the
 * download, the pre-start check, the installer run and the library finder into DriverSetupSteps.
 * run_driver_setup calls them in that order and removes the folder on every path after a
 * successful download. Unelevated, the installer starts through this program rerun elevated: there
 * run_setup_step copies, checks and runs it and ends with an exit code, which setup_step_run turns
 * back into an InstallerRun.
 */
#include "hardware/driver_setup.h"

#include <fmt/format.h>

#include <random>

#include "hardware/driver_loader.h"
#include "sys/env.h"
#include "sys/folders.h"
#include "sys/held_file.h"
#include "sys/sensor_driver.h"

namespace {

// A name nobody can guess ahead of the download.
uint64_t random_folder_suffix() {
    std::random_device device;
    // Two 32-bit draws fill the high and low halves, so the suffix prints as 16 hexadecimal digits
    // in the folder name.
    return (uint64_t{device()} << 32) | device();
}

}  // namespace

// Ran and Declined carry over with no reason. Failed, and any kind outside the switch, becomes
// NotStarted with the error cast to int32_t for the text.
InstallerRun installer_run(const ElevatedRun& run) {
    switch (run.kind) {
        case ElevatedRun::Kind::Ran: return {InstallerRun::Kind::Ran, {}};
        case ElevatedRun::Kind::Declined: return {InstallerRun::Kind::Declined, {}};
        case ElevatedRun::Kind::Failed: break;
    }
    return {InstallerRun::Kind::NotStarted, fmt::format("Windows error {}", static_cast<int32_t>(run.error))};
}

std::optional<std::string> administrators_setup_folder(const std::optional<std::string>& program_files) {
    // A missing Program Files path and an empty one both give none.
    if (!program_files || program_files->empty()) return std::nullopt;
    return join_path(*program_files, "Varnoke-sensors");
}

SetupFolder driver_setup_folder(bool elevated, const std::optional<std::string>& program_files,
                                const std::string& temp_folder, uint64_t suffix) {
    // Elevated without an administrators' folder gives an empty path, which run_driver_setup
    // reports as a failure before any download.
    if (elevated) return {administrators_setup_folder(program_files).value_or(""), InstallerFolder::Administrators};
    // Each unelevated run gets a fresh name: suffix 31 gives the temporary folder joined with the
    // prefix and 000000000000001f, zero-padded to 16 digits by {:016x}.
    return {join_path(temp_folder, fmt::format("Varnoke-sensors-{:016x}", suffix)), InstallerFolder::User};
}

// Runs in the elevated process. It reads the given installer once, and from then on works only on
// its copy in folder, so later changes to the original cannot reach what is checked and run.
SetupStepEnd run_setup_step(const std::string& installer, const std::optional<std::string>& folder,
                            const std::function<ElevatedRun(const std::string& installer)>& run) {
    // With no administrators' folder, nothing is copied.
    if (!folder) return SetupStepEnd::NotCopied;
    // A failure to open or read the original becomes a failed Result, which is handled together
    // with the folder check below.
    Result<std::string> bytes = [&]() -> Result<std::string> {
        Result<HeldFile> source = HeldFile::hold_for_reading(installer);
        if (!source) return source.error();
        return source->read_all(largest_installer_bytes);
    }();
    // The bytes are read before the folder is made, so a failed read leaves no folder behind.
    if (!bytes || !make_installer_folder(*folder, InstallerFolder::Administrators)) return SetupStepEnd::NotCopied;
    const std::string copy = join_path(*folder, driver_installer_name);
    bool copied = false;
    if (Result<HeldFile> written = HeldFile::create_for_writing(copy)) copied = static_cast<bool>(written->write(*bytes));
    // Held from the check until the installer has ended (once the writer let go).
    Result<HeldFile> held = Error{{}, 0};
    if (copied) held = HeldFile::hold_for_reading(copy);
    // Any failure from here on removes the folder before returning.
    if (!held) {
        remove_installer_folder(*folder, InstallerFolder::Administrators);
        return SetupStepEnd::NotCopied;
    }
    // A value from the check is a refusal: the copy is released, the folder is removed, and the
    // step ends Refused without starting it.
    if (check_installer_before_start(copy)) {
        held->close();
        remove_installer_folder(*folder, InstallerFolder::Administrators);
        return SetupStepEnd::Refused;
    }
    // run waits for the installer to end; only then is the hold released and the folder removed.
    const ElevatedRun ran = run(copy);
    held->close();
    remove_installer_folder(*folder, InstallerFolder::Administrators);
    switch (ran.kind) {
        case ElevatedRun::Kind::Ran: return SetupStepEnd::Ran;
        case ElevatedRun::Kind::Declined: return SetupStepEnd::Declined;
        case ElevatedRun::Kind::Failed: break;
    }
    return SetupStepEnd::NotStarted;
}

// Reverses run_setup_step's exit code on the unelevated side. A code outside SetupStepEnd, such as
// 7, falls past the switch to "the set-up step ended with code 7".
InstallerRun setup_step_run(uint32_t exit_code) {
    using Kind = InstallerRun::Kind;
    switch (static_cast<SetupStepEnd>(exit_code)) {
        case SetupStepEnd::Ran: return {Kind::Ran, {}};
        case SetupStepEnd::Declined: return {Kind::Declined, {}};
        case SetupStepEnd::NotCopied: return {Kind::NotStarted, "it could not be copied where only administrators can change it"};
        case SetupStepEnd::Refused: return {Kind::NotStarted, "its signature did not check where only administrators can change it"};
        case SetupStepEnd::NotStarted: return {Kind::NotStarted, "Windows would not start it"};
    }
    return {Kind::NotStarted, fmt::format("the set-up step ended with code {}", exit_code)};
}

// Each failing step posts exactly one outcome, except a failed progress post. In that case the
// event loop is gone, so the download is released and removed and nothing is posted.
void run_driver_setup(const DriverSetupSteps& steps) {
    using Kind = DriverInstallOutcome::Kind;
    if (steps.folder.empty()) {
        steps.post_outcome({Kind::DownloadFailed, "the folder could not be made: Windows gave no Program Files folder"});
        return;
    }
    // The download either fails with its own outcome, posted as is with no folder removal here, or
    // gives the installer's path with its file held open.
    InstallerDownload download = steps.download(steps.folder);
    if (auto* failed = std::get_if<DriverInstallOutcome>(&download)) {
        steps.post_outcome(*failed);
        return;
    }
    auto& installer = std::get<DownloadedInstaller>(download);
    // A false post means the window's event loop is gone, so the set-up cleans up and stops
    // quietly.
    if (!steps.post_progress(waiting_for_installer_text)) {
        installer.file.close();
        remove_installer_folder(steps.folder, steps.folder_kind);
        return;
    }
    // The check runs on the downloaded file while it is still held open, before any permission
    // prompt.
    if (const std::optional<std::string> refusal = steps.check_before_start(installer.path)) {
        installer.file.close();
        remove_installer_folder(steps.folder, steps.folder_kind);
        steps.post_outcome({Kind::InstallerNotStarted, *refusal});
        return;
    }
    const InstallerRun run = steps.run_installer(installer.path);
    // The file stays held through the whole run and is released only afterwards; then the folder
    // is removed.
    installer.file.close();
    remove_installer_folder(steps.folder, steps.folder_kind);
    DriverInstallOutcome outcome;
    switch (run.kind) {
        // An installer that ran counts as Installed only if the driver library is now found;
        // otherwise it is reported as InstallerClosed.
        case InstallerRun::Kind::Ran: outcome.kind = steps.find_library() ? Kind::Installed : Kind::InstallerClosed; break;
        case InstallerRun::Kind::Declined: outcome.kind = Kind::Declined; break;
        case InstallerRun::Kind::NotStarted:
            outcome.kind = Kind::InstallerNotStarted;
            outcome.reason = run.reason;
            break;
    }
    steps.post_outcome(outcome);
}

// post_progress is copied into the download lambda before it is moved into steps. Reversing that
// order would leave the download's copy empty.
DriverSetupSteps real_driver_setup_steps(void* owner_window, std::function<bool(const std::string&)> post_progress,
                                         std::function<bool(const DriverInstallOutcome&)> post_outcome) {
    DriverSetupSteps steps;
    // The folder is chosen once here, so the download, the removal and the folder kind all agree.
    const SetupFolder place = driver_setup_folder(is_elevated(), program_files_folder(), temp_folder(), random_folder_suffix());
    steps.folder = place.path;
    steps.folder_kind = place.kind;
    steps.download = [post_progress, kind = place.kind](const std::string& folder) {
        // The download's progress lines ignore post_progress's result.
        return download_driver_installer(folder, kind, [post_progress](const std::string& text) { post_progress(text); });
    };
    steps.check_before_start = check_installer_before_start;
    if (place.kind == InstallerFolder::Administrators) {
        // Elevated already: started straight from the folder only administrators can change.
        steps.run_installer = [owner_window](const std::string& installer) {
            return installer_run(run_elevated_and_wait(installer, {}, owner_window));
        };
    } else {
        // Unelevated: this program is rerun elevated with sensor_setup_step_option and the
        // installer's path. If that process ran, its exit code holds the step's end. If the prompt
        // was declined or the run failed, the prompt's own result is used.
        steps.run_installer = [owner_window](const std::string& installer) {
            const ElevatedRun run =
                run_elevated_and_wait(program_file_path(), {sensor_setup_step_option, installer}, owner_window);
            return run.kind == ElevatedRun::Kind::Ran ? setup_step_run(run.exit_code) : installer_run(run);
        };
    }
    steps.find_library = [] { return find_pawnio_library(); };
    steps.post_progress = std::move(post_progress);
    steps.post_outcome = std::move(post_outcome);
    return steps;
}

// Both the text and whether it reports a problem come from driver_install_outcome_text.
SensorSetupLine setup_outcome_line(const DriverInstallOutcome& outcome, bool elevated) {
    auto [text, problem] = driver_install_outcome_text(outcome, elevated);
    return {SensorSetupLine::Kind::Outcome, std::move(text), problem};
}

SensorSetupLine setup_not_started_line() { return {SensorSetupLine::Kind::Outcome, setup_not_started_text, true}; }

// None maps to the default state. A progress line is never a problem, and an outcome keeps its
// problem flag.
DriverInstallState driver_install_state(const SensorSetupLine& line) {
    switch (line.kind) {
        case SensorSetupLine::Kind::None: break;
        case SensorSetupLine::Kind::Progress: return {DriverInstallState::Kind::InProgress, line.text, false};
        case SensorSetupLine::Kind::Outcome: return {DriverInstallState::Kind::Finished, line.text, line.problem};
    }
    return {};
}
