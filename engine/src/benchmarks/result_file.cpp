/*
 * Reads, locks and rewrites the plain-text result files that append_test_result works through. The
 * lock comes first, then the lines are read with a size limit, and the whole list is written back
 * at once. Reading comes in two forms. The one used for showing turns errors into an optional
 * message. The one used for appending returns the error, so a caller does not overwrite a file it
 * could not read. Small helpers format numbers and name lists, and turn an Error into a sentence
 * fragment.
 */
#include "benchmarks/result_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// Strips the same six whitespace characters from both ends. An empty or all-blank text returns
// early, so the npos from find_last_not_of never enters the length.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

}  // namespace

namespace {

// Splits on '\n' and drops one trailing '\r' per line, so CRLF files read the same. A final '\n'
// leaves rest empty and ends the loop, so "a\nb\n" gives two lines, not three. "a\n\nb" keeps its
// empty middle line.
std::vector<std::string> split_lines(std::string_view rest) {
    std::vector<std::string> lines;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// A folder where the file should be, which the system's reason would call a link or access
// refused.
bool folder_in_place(const std::string& path) { return path_kind(path) == PathKind::Folder; }

}  // namespace

std::vector<std::string> read_result_lines(const std::string& path, std::string* unread) {
    // A missing file is a success holding no text, which differs from a read failure.
    // largest_result_file is passed as the limit on what is read.
    const Result<std::optional<std::string>> text = read_file_if_present(path, largest_result_file);
    if (!text) {
        if (unread)
            *unread = folder_in_place(path) ? fmt::format("Could not read {}: it is a folder, not a file.", path)
                                            : text.error().message;
        return {};
    }
    if (!*text) return {};
    return split_lines(**text);
}

Result<std::vector<std::string>> read_result_lines_to_append(const std::string& path) {
    const Result<std::optional<std::string>> text = read_file_if_present(path, largest_result_file);
    // The folder check runs only after a failed read. It replaces the system's message with one
    // naming the path, and code 0 makes result_error_text use that message.
    if (!text && folder_in_place(path)) return Error{fmt::format("{} is a folder, not a file", path), 0};
    if (!text) return text.error();
    if (!*text) return std::vector<std::string>{};
    return split_lines(**text);
}

Result<FileLock> lock_result_file(const std::string& path) {
    const std::string folder = parent_folder(path);
    if (!folder.empty()) {
        if (Result<void> made = create_folders(folder); !made) return made.error();
    }
    const std::string lock_path = sibling_with_extension(path, ".lock");
    // Tries the lock file up to 100 times, 20 ms apart.
    Result<FileLock> lock = take_lock_file(lock_path, 100, std::chrono::milliseconds(20));
    // A lock held by another holder gets its own message. Any other failure names the file and the
    // refusal reason for the lock path.
    if (!lock && held_by_another(lock.error()))
        return Error{"another copy of Varnoke was saving a result to the same file", 0};
    if (!lock) return Error{"Could not save " + path + ": " + lock_refusal_reason(lock_path, lock.error()), 0};
    return std::move(*lock);
}

std::optional<double> parse_result_rate(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text, so "12x" and " 12" both fail. Empty text is rejected
    // explicitly.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::string result_number_text(double value) {
    // NaN, infinite and negative values are written as 0. {:.0f} rounds, so 12.6 becomes "13".
    if (!std::isfinite(value) || value < 0) value = 0;
    return fmt::format("{:.0f}", value);
}

Result<void> write_result_lines(const std::string& path, const std::vector<std::string>& lines) {
    const std::string folder = parent_folder(path);
    if (!folder.empty()) {
        if (Result<void> made = create_folders(folder); !made) return made;
    }
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    // Every line, the last included, gets a '\n'. split_lines drops that final one again on
    // reading.
    return write_file_atomically(path, bytes);
}

std::string join_names(const std::vector<std::string>& names) {
    std::vector<std::string_view> kept;
    for (const std::string& name : names) {
        const std::string_view text = trimmed(name);
        // Duplicates are compared after trimming, so " A" and "A" count once, and the first
        // spelling seen is kept.
        if (!text.empty() && std::find(kept.begin(), kept.end(), text) == kept.end()) kept.push_back(text);
    }
    if (kept.empty()) return {};
    std::string joined(kept.front());
    // Middle names get a comma and the last is joined with " and". ["A","B","C"] becomes "A", then
    // "A, B", then "A, B and C". A single name stays as it is.
    for (size_t i = 1; i + 1 < kept.size(); ++i) joined += fmt::format(", {}", kept[i]);
    if (kept.size() > 1) joined = fmt::format("{} and {}", joined, kept.back());
    return joined;
}

std::string result_error_text(const Error& error) {
    // A nonzero system code takes precedence over the message. Trailing dots and spaces are cut so
    // the caller's template can add its own full stop.
    std::string text = error.code != 0 ? system_error_text(error.code) : error.message;
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}
