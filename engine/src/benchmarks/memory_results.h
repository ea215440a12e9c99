#pragma once
// memorytests.txt: the last ten memory speed tests, one line each, oldest first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "benchmarks/memory_test.h"

struct MemoryResult {
    uint64_t time = 0;  // when kept, seconds since 1970 UTC
    std::optional<double> read;
    std::optional<double> write;
    std::optional<double> copy;
    uint32_t threads = 0;
    std::optional<MemoryEstimate> estimate;
    bool operator==(const MemoryResult&) const = default;
};

// The results of the file, the last ten; none when it is missing or unreadable (why in
// unread, as read_result_lines gives it).
std::vector<MemoryResult> read_memory_results(const std::string& path, std::string* unread = nullptr);

// "{time} read= write= copy= threads= peak= kind= mts= channels= guessed=1"; none for a line
// without a time or without any rate.
std::optional<MemoryResult> parse_memory_line(std::string_view line);
std::string format_memory_line(const MemoryResult& result);

// Adds the result and rewrites the file; the list as written, or why it could not be kept.
Result<std::vector<MemoryResult>> append_memory_result(const std::string& path, const MemoryResult& result);

// A finished test's result: its rates, the estimate of the sticks now (none while the inventory
// is not known) and the time now.
MemoryResult memory_result(const MemoryRates& rates, std::optional<MemoryEstimate> estimate, uint64_t now);

// Keeps a finished test's result in the file and in shown; the notice, empty when it was kept.
std::string keep_memory_result(const std::string& path, const MemoryResult& result, std::vector<MemoryResult>& shown);
