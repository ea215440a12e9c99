// The disks of /proc/diskstats text: each line that gives one is a line of the text, named by a
// word without blanks; the rates between any two of them are finite, and idle is a share.
#include <cmath>

#include "fuzz_check.h"
#include "sys/disk_stats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    const std::vector<DiskStatLine> lines = parse_diskstats(text);
    size_t text_lines = 1;
    for (const char c : text) text_lines += c == '\n' ? 1 : 0;
    fuzz_check(lines.size() <= text_lines, "at most one disk a line");
    for (const DiskStatLine& line : lines) {
        fuzz_check(!line.name.empty() && line.name.find_first_of(" \t\r\n") == std::string::npos, "a name is one word");
        fuzz_check(text.find(line.name) != std::string_view::npos, "a name comes from the text");
    }
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const DiskRates rates = disk_rates(lines[i], lines[i + 1], 1.5);
        fuzz_check(std::isfinite(rates.reads) && std::isfinite(rates.writes) && std::isfinite(rates.read_time) &&
                       std::isfinite(rates.write_time) && rates.reads >= 0 && rates.read_time >= 0,
                   "rates are finite and not negative");
        fuzz_check(rates.idle_percent >= 0 && rates.idle_percent <= 100, "idle is a share");
    }
    return 0;
}
