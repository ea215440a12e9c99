#pragma once
// The window road of the program.

#include <string>
#include <vector>

// Runs the main window until it closes; returns the process's exit code.
int run_window(int argc, char** argv, const std::vector<std::string>& args);
