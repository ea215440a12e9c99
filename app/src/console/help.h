#pragma once
// The "--help" console mode: what the program does from a console, as the README tells it.

#include <string>

// The ways to start the program, its console modes with their arguments and its exit codes.
std::string help_text();

// Prints help_text. Gives 0, or 1 when standard output did not take it.
int run_help();
