#pragma once
// The data folder that the window and the console modes keep their files in.

#include <string>
#include <vector>

// The argument after the first "--data-dir", taken as given; otherwise "Varnoke" under the
// folder that LOCALAPPDATA names, or under the user's temporary folder when it is not set.
// Creates nothing.
std::string data_folder(const std::vector<std::string>& args);
