// A line of drivetests.txt: what it reads to has only finite, non-negative speeds, and once
// written and read back it writes the same line again.
#include <cmath>

#include "benchmarks/drive_results.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<DriveResult> result = parse_drive_line(fuzz_text(data, size));
    if (!result) return 0;
    bool any = false;
    for (const DriveSpeeds* speeds : {&result->reads, &result->writes}) {
        for (const auto& speed : *speeds) {
            fuzz_check(!speed || (std::isfinite(*speed) && *speed >= 0), "speeds are finite and not negative");
            any = any || speed.has_value();
        }
    }
    fuzz_check(any, "a result has a speed");
    const std::string line = format_drive_line(*result);
    const std::optional<DriveResult> again = parse_drive_line(line);
    fuzz_check(again.has_value(), "a written line reads back");
    const std::string twice = format_drive_line(*again);
    fuzz_check(parse_drive_line(twice).has_value() && format_drive_line(*parse_drive_line(twice)) == twice,
               "a line read back writes the same");
    return 0;
}
