#pragma once
// The "--hardware" console mode: the summary sentence, then every part of the PC with its rows
// and advice.

#include <string>
#include <vector>

#include "base/ui_rows.h"

// Prints the inventory and gives 0; another word than --data-dir and its folder gives the usage
// and 2.
int run_hardware(const std::vector<std::string>& args);

// The summary line, then each section's title and subtitle, its rows and their notes.
std::string hardware_report_text(const std::string& summary, const std::vector<PartSection>& sections);
