#pragma once
// Opening a file the way the desktop does: in its default program, or shown in its folder.

#include <string>

// What ShellExecuteW is given.
struct ShellExecuteArgs {
    std::string verb;
    std::string file;
    std::string parameters;  // empty: none
    bool operator==(const ShellExecuteArgs&) const = default;
};

// "open" on the file itself; or File Explorer with the file selected: "explorer.exe" and
// /select,"{path}".
ShellExecuteArgs shell_open_arguments(const std::string& path, bool select_in_folder);

// Best effort, without waiting and without a result. The stand-in opens the file (or its
// folder) with xdg-open when that is installed, never through a shell.
void shell_open(const std::string& path, bool select_in_folder);
