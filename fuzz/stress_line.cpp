// A line of stresstests.txt: what it reads to has only finite, non-negative figures, and once
// written and read back it writes the same line again.
#include <cmath>

#include "benchmarks/stress_results.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<StressResult> result = parse_stress_line(fuzz_text(data, size));
    if (!result) return 0;
    fuzz_check(std::isfinite(result->seconds) && result->seconds >= 0, "seconds are finite and not negative");
    fuzz_check(std::isfinite(result->planned) && result->planned >= 0, "planned is finite and not negative");
    for (const auto& reading : {result->temp, result->power})
        fuzz_check(!reading || (std::isfinite(*reading) && *reading >= 0), "readings are finite and not negative");
    const std::string line = format_stress_line(*result);
    const std::optional<StressResult> again = parse_stress_line(line);
    fuzz_check(again.has_value(), "a written line reads back");
    const std::string twice = format_stress_line(*again);
    fuzz_check(parse_stress_line(twice).has_value() && format_stress_line(*parse_stress_line(twice)) == twice,
               "a line read back writes the same");
    return 0;
}
