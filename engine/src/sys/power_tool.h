#pragma once
// Windows' power settings tool asked what keeps the PC awake: "{Windows}\System32\powercfg.exe
// /requests" run without a console window, its standard output captured. The arguments are
// fixed; nothing from outside reaches the command line. Linux has no such tool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The tool's standard output as UTF-8; an error when it could not be run.
Result<std::string> run_power_requests_tool();

// What a console program wrote into a pipe, in a code page (Windows' console programs write in
// the console's OEM code page, 437 or 850 and the like, not UTF-8), as UTF-8. The Linux
// stand-in takes the bytes as UTF-8.
std::string console_output_text(std::string_view bytes, uint32_t code_page);

// The output's lines: decoded as UTF-8 (invalid bytes replaced), split at line feeds, trailing
// white space removed, blank lines left out; leading white space stays.
std::vector<std::string> power_request_lines(std::string_view output);
