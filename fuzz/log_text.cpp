// A whole actions.log text: the entries come sorted by id, one per id, and the file written
// from them reads back to the same entries.
#include "actions/log.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<LogEntry> entries = parse_log_text(fuzz_text(data, size));
    std::string written = std::string(log_header) + "\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        fuzz_check(i == 0 || entries[i - 1].id < entries[i].id, "entries are sorted by id, one per id");
        written += write_log_line(entries[i]) + "\n";
    }
    fuzz_check(parse_log_text(written) == entries, "the written file reads back the same");
    return 0;
}
