#include "sys/memory_info.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"

namespace {

// The kB figure of a "Name:   123 kB" line, in bytes.
std::optional<uint64_t> meminfo_bytes(std::string_view text, std::string_view name) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        std::string_view rest = line.substr(name.size() + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const size_t digits = rest.find_first_not_of("0123456789");
        const auto kb = parse_whole_number<uint64_t>(rest.substr(0, digits));
        if (!kb || *kb > UINT64_MAX / 1024) return std::nullopt;
        return *kb * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CommitFigures> parse_meminfo_commit(std::string_view meminfo_text) {
    const auto total = meminfo_bytes(meminfo_text, "Committed_AS");
    const auto limit = meminfo_bytes(meminfo_text, "CommitLimit");
    if (!total || !limit) return std::nullopt;
    CommitFigures figures;
    figures.commit_total = *total;
    figures.commit_limit = *limit;
    figures.system_cache = meminfo_bytes(meminfo_text, "Cached").value_or(0);
    return figures;
}
