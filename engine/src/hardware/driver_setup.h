#pragma once
// The sensor driver's setup as the "sensor-setup" worker runs it: download the installer, run
// it through Windows' permission prompt, remove the download and say how it went.

#include <functional>
#include <optional>
#include <string>

#include "hardware/driver_install.h"
#include "hardware/sensor_overview.h"
#include "sys/elevation.h"

constexpr const char* downloading_driver_text = "Downloading PawnIO from GitHub.";
constexpr const char* setup_not_started_text = "Varnoke could not start the set-up.";
constexpr const char* waiting_for_installer_text = "Waiting for the PawnIO installer. Windows asks for permission first.";

// What the worker reaches outside itself. The posts give false once the window's event loop is
// gone.
struct DriverSetupSteps {
    std::string folder;  // where the download goes
    std::function<InstallerDownload(const std::string& folder)> download;
    // Why the installer must not start now (installer_start_refusal); none when it may.
    std::function<std::optional<std::string>(const std::string& installer)> check_before_start;
    std::function<ElevatedRun(const std::string& installer)> run_installer;  // waits for it
    std::function<std::optional<std::string>()> find_library;
    std::function<bool(const std::string& text)> post_progress;
    std::function<bool(const DriverInstallOutcome& outcome)> post_outcome;
};

// One setup, from the download to the posted outcome.
void run_driver_setup(const DriverSetupSteps& steps);

// The real steps: "Varnoke-sensors-" and 16 random hexadecimal digits in the user's temporary
// folder (made by the download, for the user alone), the release download (whose
// signature line goes through post_progress), the prompt owned by owner_window and the driver
// library's finder.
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
