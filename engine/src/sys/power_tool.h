#pragma once
// Windows' power settings tool asked what keeps the PC awake: "{Windows}\System32\powercfg.exe
// /requests" run without a console window, its standard output captured. The arguments are
// fixed; nothing from outside reaches the command line. Linux has no such tool.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The tool's standard output, bytes as written; an error when it could not be run.
Result<std::string> run_power_requests_tool();

// The output's lines: decoded as UTF-8 (invalid bytes replaced), split at line feeds, trailing
// white space removed, blank lines left out; leading white space stays.
std::vector<std::string> power_request_lines(std::string_view output);
