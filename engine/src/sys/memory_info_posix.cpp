#include "sys/memory_info.h"

#include "sys/files.h"

std::optional<uint64_t> installed_memory() { return std::nullopt; }

std::optional<CommitFigures> read_commit_figures() {
    const auto text = read_file_shared("/proc/meminfo");
    return text.ok() ? parse_meminfo_commit(*text) : std::nullopt;
}
