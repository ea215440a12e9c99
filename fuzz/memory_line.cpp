// A line of memorytests.txt: what it reads to has only finite, non-negative figures, and once
// written and read back it writes the same line again.
#include <cmath>

#include "benchmarks/memory_results.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<MemoryResult> result = parse_memory_line(fuzz_text(data, size));
    if (!result) return 0;
    for (const auto& rate : {result->read, result->write, result->copy})
        fuzz_check(!rate || (std::isfinite(*rate) && *rate >= 0), "rates are finite and not negative");
    fuzz_check(result->read || result->write || result->copy, "a result has a rate");
    fuzz_check(!result->estimate || result->estimate->peak > 0, "an estimate has a peak");
    const std::string line = format_memory_line(*result);
    const std::optional<MemoryResult> again = parse_memory_line(line);
    fuzz_check(again.has_value(), "a written line reads back");
    const std::string twice = format_memory_line(*again);
    fuzz_check(parse_memory_line(twice).has_value() && format_memory_line(*parse_memory_line(twice)) == twice,
               "a line read back writes the same");
    return 0;
}
