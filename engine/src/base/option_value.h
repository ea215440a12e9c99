#pragma once
// Reading a named option's value from the command line's arguments.

#include <string>
#include <string_view>
#include <vector>

// The argument after the first argument equal to option, or none when absent or last.
const std::string* option_value(const std::vector<std::string>& args, std::string_view option);

// The value of an option that names a folder or file: none when the option is absent or last,
// or its value is empty, only spaces, or another option ("--..."), which took the place of a
// forgotten value.
const std::string* path_option_value(const std::vector<std::string>& args, std::string_view option);
