#pragma once
// The test result files (speed, memory, drive, stress): one result per line, oldest first, the
// last ten kept, the whole file rewritten on every append.

#include <string>
#include <vector>

#include "base/result.h"

constexpr size_t kept_test_results = 10;

// The file's lines without their line ends, the last empty one left out; none when the file is
// missing or unreadable.
std::vector<std::string> read_result_lines(const std::string& path);

// Creates the file's folder when missing and writes each line followed by "\n", replacing the
// file whole. The old file stays as it was when writing fails.
Result<void> write_result_lines(const std::string& path, const std::vector<std::string>& lines);

// Drops the oldest results so that at most the last ten remain.
template <class T>
void keep_last_results(std::vector<T>& results) {
    if (results.size() > kept_test_results)
        results.erase(results.begin(), results.end() - static_cast<std::ptrdiff_t>(kept_test_results));
}

// Distinct names, trimmed, empty ones left out, in the order first seen, as one text:
// "A", "A and B", "A, B and C".
std::string join_names(const std::vector<std::string>& names);
