#pragma once
// `--locked-check <path>`: which programs hold a file or folder open, printed as lines.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "activity/locked_files.h"

// The lines printed for an answer: the summary, then one line per holder and, for a folder,
// what it holds. A holder without a name of its own is named from `names` (pid to process name).
std::string locked_check_text(const LockedResult& result, const std::unordered_map<uint32_t, std::string>& names,
                              OwnSystem system = own_system());

// 2 and nothing printed without a path after the word; else 0.
int run_locked_check(const std::vector<std::string>& args);
