#include "hardware/driver_setup.h"

#include <fmt/format.h>

#include <random>

#include "hardware/driver_loader.h"
#include "sys/env.h"
#include "sys/folders.h"

namespace {

// A name nobody can guess ahead of the download.
uint64_t random_folder_suffix() {
    std::random_device device;
    return (uint64_t{device()} << 32) | device();
}

}  // namespace

void run_driver_setup(const DriverSetupSteps& steps) {
    using Kind = DriverInstallOutcome::Kind;
    InstallerDownload download = steps.download(steps.folder);
    if (auto* failed = std::get_if<DriverInstallOutcome>(&download)) {
        steps.post_outcome(*failed);
        return;
    }
    auto& installer = std::get<DownloadedInstaller>(download);
    if (!steps.post_progress(waiting_for_installer_text)) {
        installer.file.close();
        (void)remove_folder_tree(steps.folder);
        return;
    }
    if (const std::optional<std::string> refusal = steps.check_before_start(installer.path)) {
        installer.file.close();
        (void)remove_folder_tree(steps.folder);
        steps.post_outcome({Kind::InstallerNotStarted, *refusal});
        return;
    }
    const ElevatedRun run = steps.run_installer(installer.path);
    installer.file.close();
    (void)remove_folder_tree(steps.folder);
    DriverInstallOutcome outcome;
    switch (run.kind) {
        case ElevatedRun::Kind::Ran:
            outcome.kind = steps.find_library() ? Kind::Installed : Kind::InstallerClosed;
            break;
        case ElevatedRun::Kind::Declined: outcome.kind = Kind::Declined; break;
        case ElevatedRun::Kind::Failed:
            outcome.kind = Kind::InstallerNotStarted;
            outcome.reason = fmt::format("Windows error {}", static_cast<int32_t>(run.error));
            break;
    }
    steps.post_outcome(outcome);
}

DriverSetupSteps real_driver_setup_steps(void* owner_window, std::function<bool(const std::string&)> post_progress,
                                         std::function<bool(const DriverInstallOutcome&)> post_outcome) {
    DriverSetupSteps steps;
    steps.folder = join_path(temp_folder(), fmt::format("Varnoke-sensors-{:016x}", random_folder_suffix()));
    steps.download = [post_progress](const std::string& folder) {
        return download_driver_installer(folder, [post_progress](const std::string& text) { post_progress(text); });
    };
    steps.check_before_start = check_installer_before_start;
    steps.run_installer = [owner_window](const std::string& installer) {
        return run_elevated_and_wait(installer, owner_window);
    };
    steps.find_library = [] { return find_pawnio_library(); };
    steps.post_progress = std::move(post_progress);
    steps.post_outcome = std::move(post_outcome);
    return steps;
}

SensorSetupLine setup_outcome_line(const DriverInstallOutcome& outcome, bool elevated) {
    auto [text, problem] = driver_install_outcome_text(outcome, elevated);
    return {SensorSetupLine::Kind::Outcome, std::move(text), problem};
}

SensorSetupLine setup_not_started_line() { return {SensorSetupLine::Kind::Outcome, setup_not_started_text, true}; }

DriverInstallState driver_install_state(const SensorSetupLine& line) {
    switch (line.kind) {
        case SensorSetupLine::Kind::None: break;
        case SensorSetupLine::Kind::Progress: return {DriverInstallState::Kind::InProgress, line.text, false};
        case SensorSetupLine::Kind::Outcome: return {DriverInstallState::Kind::Finished, line.text, line.problem};
    }
    return {};
}
