#pragma once
// The test result files (speed, memory, drive, stress): one result per line, oldest first, the
// last ten kept, the whole file rewritten on every append.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sys/files.h"

constexpr size_t kept_test_results = 10;
// Ten results take a few kilobytes: a larger file is none that Varnoke wrote, and is not read.
constexpr uint64_t largest_result_file = 1 << 20;

// The file's lines without their line ends, the last empty one left out; none when the file is
// missing or unreadable (larger than largest_result_file, say), and then why in unread, naming
// the file, when it is given; a folder in the file's place is said to be one.
std::vector<std::string> read_result_lines(const std::string& path, std::string* unread = nullptr);

// Creates the file's folder when missing and writes each line followed by "\n", replacing the
// file whole. The old file stays as it was when writing fails.
Result<void> write_result_lines(const std::string& path, const std::vector<std::string>& lines);

// The file's lines for an append: none when the file is missing, the read error when it exists
// but cannot be read (so that the caller leaves it alone rather than overwrite it), or that a
// folder stands in its place.
Result<std::vector<std::string>> read_result_lines_to_append(const std::string& path);

// The lock that an append holds from its read to its write (the file's ".lock" sibling, its
// folder made when missing), so that two copies of the program adding a result at once keep
// both; the error when another holder keeps it for about two seconds.
Result<FileLock> lock_result_file(const std::string& path);

// Words of a result line: a decimal number read as a rate, present when it is finite and not
// negative; a number written whole (rounded, no decimal point).
std::optional<double> parse_result_rate(std::string_view text);
std::string result_number_text(double value);

// Why a result could not be kept, for "The result could not be kept: {}.": the system's text
// for the error, without a closing full stop.
std::string result_error_text(const Error& error);

// Adds result to shown: the file's new list when it could be written, else shown plus the
// result. Gives the notice: empty, or why the result could not be kept.
template <class T>
std::string keep_shown_result(Result<std::vector<T>> kept, const T& result, std::vector<T>& shown);

// Drops the oldest results so that at most the last ten remain.
template <class T>
void keep_last_results(std::vector<T>& results) {
    if (results.size() > kept_test_results)
        results.erase(results.begin(), results.end() - static_cast<std::ptrdiff_t>(kept_test_results));
}

// Distinct names, trimmed, empty ones left out, in the order first seen, as one text:
// "A", "A and B", "A, B and C".
std::string join_names(const std::vector<std::string>& names);

// Under the file's lock, reads the file's results, adds result, keeps the last ten and rewrites
// the file whole; the list as written, or why the result could not be kept (the file then stays
// as it was). The lines of the results kept, and every line that gives none (a note, a line of
// another version), are written back as they were read: only the oldest results' lines go.
template <class T, class Parse, class Format>
Result<std::vector<T>> append_test_result(const std::string& path, const T& result, Parse parse, Format format) {
    const Result<FileLock> lock = lock_result_file(path);
    if (!lock) return lock.error();
    Result<std::vector<std::string>> lines = read_result_lines_to_append(path);
    if (!lines) return lines.error();
    std::vector<T> results;
    std::vector<size_t> result_lines;  // the line of each result
    for (size_t i = 0; i < lines->size(); ++i) {
        if (std::optional<T> parsed = parse((*lines)[i])) {
            results.push_back(std::move(*parsed));
            result_lines.push_back(i);
        }
    }
    results.push_back(result);
    lines->push_back(format(result));
    result_lines.push_back(lines->size() - 1);
    const size_t dropped = results.size() > kept_test_results ? results.size() - kept_test_results : 0;
    for (size_t i = dropped; i-- > 0;) lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(result_lines[i]));
    keep_last_results(results);
    if (Result<void> saved = write_result_lines(path, *lines); !saved) return saved.error();
    return results;
}

template <class T>
std::string keep_shown_result(Result<std::vector<T>> kept, const T& result, std::vector<T>& shown) {
    if (kept) {
        shown = std::move(*kept);
        return {};
    }
    shown.push_back(result);
    return "The result could not be kept: " + result_error_text(kept.error()) + ".";
}
