#pragma once
// Reading a named option's value from the command line's arguments.

#include <string>
#include <string_view>
#include <vector>

// The argument after the first argument equal to option, or none when absent or last.
const std::string* option_value(const std::vector<std::string>& args, std::string_view option);
