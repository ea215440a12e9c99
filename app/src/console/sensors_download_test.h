#pragma once
// The "--sensors-download-test <folder>" console mode: downloads the sensor driver's installer
// into "Varnoke-sensors-test" under the folder, checks its signer, never runs it, and deletes
// the folder again. Exit codes: 0 downloaded and signed, 1 failed, 2 no folder given.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/driver_install.h"

int run_sensors_download_test(const std::vector<std::string>& args);

// The mode against the source given, printing through print.
int sensors_download_test_mode(const std::vector<std::string>& args, const InstallerSource& source,
                               const std::function<void(std::string_view)>& print);
