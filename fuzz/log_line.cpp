// One actions.log line: an entry read from a line writes back to one line that reads back to
// the same entry, with the fields it did not take as they were read.
#include "actions/log.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<LogEntry> entry = parse_log_line(fuzz_text(data, size));
    if (!entry) return 0;
    // A full log holds largest_line_id itself; nothing past it reads.
    fuzz_check(entry->id >= 1 && entry->id <= largest_line_id, "an id within the ids a log gives");
    const std::string written = write_log_line(*entry);
    fuzz_check(written.find_first_of("\r\n") == std::string::npos, "a written entry is one line");
    fuzz_check(parse_log_line(written) == entry, "a written entry reads back the same");
    for (const std::string& field : entry->kept_fields)
        fuzz_check(("\t" + written + "\t").find("\t" + field + "\t") != std::string::npos,
                   "a field not taken is written back as read");
    fuzz_check(valid_utf8(entry->text) == entry->text && valid_utf8(entry->note) == entry->note,
               "the texts taken are valid UTF-8");
    return 0;
}
