/*
 * Reads, parses, formats and keeps memory test results, one line per result: a time and then
 * key=value words split on white space. parse_memory_line and format_memory_line are the pair
 * handed to append_test_result, which writes the file; read_memory_results parses each line and
 * trims the list with keep_last_results. keep_memory_result appends and then updates the shown
 * list through keep_shown_result.
 */
#include "benchmarks/memory_results.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "benchmarks/result_file.h"

std::vector<MemoryResult> read_memory_results(const std::string& path, std::string* unread) {
    std::vector<MemoryResult> results;
    // A line that does not parse is skipped, so one bad line does not lose the rest.
    for (const std::string& line : read_result_lines(path, unread)) {
        if (std::optional<MemoryResult> result = parse_memory_line(line)) results.push_back(std::move(*result));
    }
    keep_last_results(results);
    return results;
}

std::optional<MemoryResult> parse_memory_line(std::string_view line) {
    const std::string text = valid_utf8(line);
    const std::vector<std::string_view> words = split_white_space(text);
    if (words.empty()) return std::nullopt;
    // The first word must be a whole-number time, or the line is rejected.
    const std::optional<uint64_t> time = parse_whole_number<uint64_t>(words[0]);
    if (!time) return std::nullopt;
    MemoryResult result;
    result.time = *time;
    double peak = 0;
    std::string kind;
    uint32_t mts = 0, channels = 0;
    bool guessed = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        // Words without '=' and unknown keys are passed over; when a key repeats, its last value
        // wins.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = words[i].substr(0, equals);
        const std::string_view value = words[i].substr(equals + 1);
        // Parsed for every key, with 0 for a value that is not a whole number.
        const uint32_t whole = parse_whole_number<uint32_t>(value).value_or(0);
        if (key == "read") result.read = parse_result_rate(value);
        else if (key == "write") result.write = parse_result_rate(value);
        else if (key == "copy") result.copy = parse_result_rate(value);
        else if (key == "threads") result.threads = whole;
        else if (key == "mts") mts = whole;
        else if (key == "channels") channels = whole;
        else if (key == "peak") peak = parse_result_rate(value).value_or(0);
        else if (key == "kind") kind = std::string(value);
        else if (key == "guessed") guessed = value == "1";
    }
    // At least one of the three rates must be present.
    if (!result.read && !result.write && !result.copy) return std::nullopt;
    // The estimate is kept only when peak is above 0; kind, mts, channels or guessed alone are
    // dropped.
    if (peak > 0) result.estimate = MemoryEstimate{kind, peak, mts, channels, guessed};
    return result;
}

std::string format_memory_line(const MemoryResult& result) {
    std::string line = fmt::format("{}", result.time);
    if (result.read) line += " read=" + result_number_text(*result.read);
    if (result.write) line += " write=" + result_number_text(*result.write);
    if (result.copy) line += " copy=" + result_number_text(*result.copy);
    // threads is always written, even when it is 0.
    line += fmt::format(" threads={}", result.threads);
    if (const std::optional<MemoryEstimate>& estimate = result.estimate) {
        line += " peak=" + result_number_text(estimate->peak);
        // kind is written only as a single word, since lines are split on white space: "DDR5" is
        // kept, while "DDR5 SDRAM" is left out and reads back empty.
        if (!estimate->kind.empty() && split_white_space(estimate->kind) == std::vector<std::string_view>{estimate->kind})
            line += " kind=" + estimate->kind;
        line += fmt::format(" mts={} channels={}", estimate->mts, estimate->channels);
        if (estimate->guessed) line += " guessed=1";
    }
    return line;
}

Result<std::vector<MemoryResult>> append_memory_result(const std::string& path, const MemoryResult& result) {
    return append_test_result(path, result, parse_memory_line, format_memory_line);
}

MemoryResult memory_result(const MemoryRates& rates, std::optional<MemoryEstimate> estimate, uint64_t now) {
    return {now, rates.read, rates.write, rates.copy, rates.threads, std::move(estimate)};
}

std::string keep_memory_result(const std::string& path, const MemoryResult& result, std::vector<MemoryResult>& shown) {
    return keep_shown_result(append_memory_result(path, result), result, shown);
}
