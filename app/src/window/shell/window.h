#pragma once
// The window road of the program.

#include "settings/admin_options.h"

// Runs the main window until it closes, with the arguments the copy took (and a notice naming
// those it left out); returns the process's exit code.
int run_window(int argc, char** argv, const TakenArguments& taken);
