// The commit figures of /proc/meminfo text: every figure is a whole number of kilobytes, and
// figures come out only when both commit lines are there.
#include <string_view>

#include "fuzz_check.h"
#include "sys/memory_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto figures = parse_meminfo_commit(text);
    if (!figures) return 0;
    fuzz_check(text.find("Committed_AS:") != std::string_view::npos && text.find("CommitLimit:") != std::string_view::npos,
               "both commit lines present");
    fuzz_check(figures->commit_total % 1024 == 0 && figures->commit_limit % 1024 == 0 && figures->system_cache % 1024 == 0,
               "whole kilobytes");
    fuzz_check(!figures->commit_peak && !figures->kernel_paged && !figures->kernel_nonpaged,
               "figures the text does not hold stay absent");
    return 0;
}
