#pragma once
// The sensor driver set-up's elevated step: "--sensor-driver-setup <installer>" as the only
// arguments, which an unelevated set-up starts through the permission prompt (run_setup_step).

#include <string>
#include <vector>

// Whether the arguments ask for the step.
bool is_sensor_setup_step(const std::vector<std::string>& args);

// Runs the step; its end (SetupStepEnd) is the exit code.
int run_sensor_setup_step(const std::vector<std::string>& args);
