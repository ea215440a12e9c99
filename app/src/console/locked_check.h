#pragma once
// `--locked-check <path>`: which programs hold a file or folder open, printed as lines.
#include <string>
#include <vector>

#include "activity/locked_files.h"

// The lines printed for an answer: the summary, then one line per holder and, for a folder,
// what it holds.
std::string locked_check_text(const LockedResult& result);

// 2 and nothing printed without a path after the word; else 0.
int run_locked_check(const std::vector<std::string>& args);
