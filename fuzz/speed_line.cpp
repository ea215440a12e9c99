// Lines of speedtests.txt, fed any text: a line that reads is a result with a download or an
// upload, its figures finite and not negative, and its written line reads back to a line
// that writes the same again.
#include "benchmarks/speedtest_results.h"

#include <cmath>
#include <string>

#include "fuzz_check.h"

namespace {

bool sane(const std::optional<double>& v) { return !v || (std::isfinite(*v) && *v >= 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto first = parse_speed_line(fuzz_text(data, size));
    if (!first) return 0;
    fuzz_check(first->down || first->up, "a result has a speed");
    for (const auto* v : {&first->down, &first->up, &first->delay, &first->jitter, &first->down_low, &first->up_high})
        fuzz_check(sane(*v), "figures are finite and not negative");
    for (double v : first->down_s) fuzz_check(std::isfinite(v) && v >= 0, "each second is finite and not negative");
    const auto second = parse_speed_line(format_speed_line(*first));
    fuzz_check(second.has_value(), "a written line reads back");
    fuzz_check(second->time == first->time, "the time survives");
    const std::string line = format_speed_line(*second);
    const auto third = parse_speed_line(line);
    fuzz_check(third && format_speed_line(*third) == line, "writing is stable");
    return 0;
}
