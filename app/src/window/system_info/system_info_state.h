#pragma once
// What the app keeps for the System info page: the hardware reader threads, the latest hardware
// figures, the sensor history, the sensor set-up line and the seams the tests replace.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "hardware/driver_library.h"
#include "hardware/driver_setup.h"
#include "hardware/hardware_reader.h"
#include "hardware/sensor_history.h"
#include "sys/clock.h"
#include "sys/elevation.h"
#include "sys/threads.h"

// One "hardware" thread: its stop flag, whether it has ended and the thread to join.
struct HardwareReaderThread {
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> ended;
    NamedThread thread;
};

struct SystemInfoState {
    // The wanted reader's stop flag; none while no reader is wanted.
    std::shared_ptr<std::atomic<bool>> reader_stop;
    // Every reader started and not yet joined; the stopped ones are joined once they have ended.
    std::vector<HardwareReaderThread> readers;
    bool waiting = false;  // the page asked for the hardware while the inventory was missing
    // Raised to make the reader open the driver again (after a set-up installed it).
    std::shared_ptr<std::atomic<bool>> reset = std::make_shared<std::atomic<bool>>(false);

    std::optional<HardwareSample> sample;
    std::optional<HardwareInfo> inventory;
    std::optional<WindowsFacts> facts;
    std::optional<std::string> monitor_text;
    std::optional<double> read_at;  // monotonic seconds of the last applied sample
    SensorHistory history;

    std::string shown_part = "summary";  // the key of the part the page shows
    SensorSetupLine setup;
    // Without the driver's modules the set-up is not offered: the driver would read nothing.
    bool modules = driver_modules_built_in();

    // Seams: what the reader reads (its post is set by the app), what a set-up does, the
    // restart and the thread start. Tests replace them.
    std::function<HardwareReaderEnv()> reader_env = [] { return HardwareReaderEnv{}; };
    std::function<DriverSetupSteps(std::function<bool(const std::string&)> progress,
                                   std::function<bool(const DriverInstallOutcome&)> outcome)>
        setup_steps;
    std::function<AdminRestartResult(const std::vector<std::string>&)> restart_as_admin = ::restart_as_admin;
    std::function<double()> clock = monotonic_seconds;
    std::function<void()> sample_applied;  // after each applied hardware sample (the probe counts them)
    std::function<Result<NamedThread>(std::string name, std::function<void()> body)> start_thread =
        [](std::string name, std::function<void()> body) {
            return start_named_thread(std::move(name), default_thread_stack, std::move(body));
        };
};
