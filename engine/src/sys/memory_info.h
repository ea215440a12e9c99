#pragma once
// Memory figures beyond the sampler's total and available: the memory installed in the PC and
// Windows' commit and kernel pool figures. Linux: the commit figures of /proc/meminfo; the
// installed memory, the commit peak and the pools are not known there.

#include <cstdint>
#include <optional>
#include <string_view>

// Bytes of memory installed (GetPhysicallyInstalledSystemMemory); none when not known or 0.
std::optional<uint64_t> installed_memory();

// GetPerformanceInfo's figures, in bytes; none for a figure the system does not give.
struct CommitFigures {
    uint64_t commit_total = 0;
    uint64_t commit_limit = 0;
    std::optional<uint64_t> commit_peak;
    std::optional<uint64_t> kernel_paged;
    std::optional<uint64_t> kernel_nonpaged;
    uint64_t system_cache = 0;  // the file cache; 0 when not given
    bool operator==(const CommitFigures&) const = default;
};

// None when Windows does not give them.
std::optional<CommitFigures> read_commit_figures();

// Committed_AS and CommitLimit of /proc/meminfo as commit total and limit, and Cached as the
// file cache (0 when missing); none when either commit figure is missing.
std::optional<CommitFigures> parse_meminfo_commit(std::string_view meminfo_text);
