/*
 * Recognises and runs the elevated step of the sensor driver set-up, launching the given installer
 * from the administrators' set-up folder; the step's end becomes the exit code.
 */
#include "console/sensor_setup_step.h"

#include "hardware/driver_setup.h"
#include "sys/elevation.h"
#include "sys/sensor_driver.h"

bool is_sensor_setup_step(const std::vector<std::string>& args) {
    // Exactly two arguments: the option, then the installer.
    return args.size() == 2 && args[0] == sensor_setup_step_option;
}

int run_sensor_setup_step(const std::vector<std::string>& args) {
    // Elevated already, so the installer starts without a second prompt.
    const SetupStepEnd end = run_setup_step(args[1], administrators_setup_folder(program_files_folder()),
                                            [](const std::string& installer) {
                                                return run_elevated_and_wait(installer, {}, nullptr);
                                            });
    return static_cast<int>(end);
}
