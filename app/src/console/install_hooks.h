#pragma once
// The installer's and updater's hook options: "--hook-install", "--hook-updated",
// "--hook-obsolete" and "--hook-uninstall", given as the first argument.

#include <optional>
#include <string>
#include <vector>

#include "settings/switches.h"

// The hook that the first argument names (its ASCII letters in any case); none otherwise.
std::optional<InstallHook> find_install_hook(const std::vector<std::string>& args);

// Applies the hook to the switches under the roots the arguments give; after an update, the
// installation's entry in Windows' list of apps names the new version. Failures are ignored:
// the launch then ends with code 0.
void run_install_hook(InstallHook hook, const std::vector<std::string>& args);
