#pragma once
// The expert view's holders pane (the last locked-file check, raw) and report sections pane.

#include <cstdint>
#include <string>
#include <vector>

#include "activity/locked_files.h"
#include "expert/expert_table.h"
#include "expert/log_pane.h"

// "A window", "A service", ... with Windows' application type; "Not known" for another type.
std::string holder_kind_word(uint32_t app_type);

// The raw answer of the last check: one row per holder, the files it holds of those asked.
ExpertTable build_holders_pane(const LockedResult* check, const LocalTimeOf& local_time);

// The sections a saved report gains while the expert view is open, one "Added" fact each.
ExpertTable build_report_sections_pane(const std::vector<std::string>& sections);
