// seen.txt: the marks read from a text write back to a text that reads back to the same marks,
// less the keys that the writer leaves out (a carriage return inside a line reads as part of
// its key).
#include "processes/marks.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SeenMarks marks = parse_seen_marks(fuzz_text(data, size));
    const SeenMarks again = parse_seen_marks(seen_marks_text(marks));
    fuzz_check(again.since == marks.since, "since reads back the same");
    auto written = marks.entries;
    std::erase_if(written, [](const auto& entry) { return entry.first.find_first_of("\t\n\r") != std::string::npos; });
    fuzz_check(again.entries == written, "the entries read back the same");
    return 0;
}
