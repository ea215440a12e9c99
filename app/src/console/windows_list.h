#pragma once
// The "--windows-list" console mode: every top-level window with where it is and its state,
// for support.

#include <string>
#include <vector>

#include "processes/window_list.h"

// What the mode prints where no Windows desktop is there to read (Linux).
constexpr const char* no_desktop_text =
    "No windows to list: Varnoke reads the windows of a Windows desktop, and this system has none.\n";

// Lists the windows now, leaving out the shell's own, and gives 0; another word than --data-dir
// and its folder gives the usage and 2.
int run_windows_list(const std::vector<std::string>& args);

// One line per window that is not the shell's, in list order:
// "{place:<10} {state words:<9} pid {pid:<6} {title}  [{state sentence}]".
std::string windows_list_text(const std::vector<WindowInfo>& windows);
