#pragma once
// The process's environment: variables, the temporary folder, path joining and splitting.

#include <optional>
#include <string>
#include <string_view>

#include "base/path_spelling.h"

// The value of an environment variable, or none when it is not set.
std::optional<std::string> env_var(const char* name);

// The user's temporary folder, without a trailing separator.
std::string temp_folder();

// The characters that separate a path's names: "\\/" on Windows, "/" elsewhere.
std::string_view path_separators();
// Whose rules this system's paths follow.
PathStyle own_path_style();

// The path's one spelling: made full against the current folder, then lexical_path in the
// system's style (base/path_spelling.h); on Windows, short (8.3) names in the part that exists
// become long ones. Only names are read, never a link's target. An empty path stays empty.
std::string full_path(std::string_view path);

// folder + the platform's separator + name (no doubled separator).
std::string join_path(std::string_view folder, std::string_view name);

// The folder part of path, without its trailing separator; empty when path has none.
std::string parent_folder(std::string_view path);

// The folder for programs of the whole machine that only administrators may change (Windows'
// known folder ProgramFiles, read from the machine's settings, not from the environment); none
// when Windows does not name it, and on Linux.
std::optional<std::string> machine_programs_folder();

// The full path of the running program file (invalid UTF-16 replaced); empty when the system
// does not give it.
std::string program_file_path();
