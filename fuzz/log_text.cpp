// A whole actions.log text: the entries come sorted by id, one per id, and the file written
// from them, with its unreadable lines put back, reads back to the same entries and the same
// unreadable lines; the last id is one another can follow.
#include "actions/log.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LogText read = read_log_text(fuzz_text(data, size));
    for (size_t i = 1; i < read.entries.size(); ++i)
        fuzz_check(read.entries[i - 1].id < read.entries[i].id, "entries are sorted by id, one per id");
    for (size_t i = 1; i < read.unreadable.size(); ++i)
        fuzz_check(read.unreadable[i - 1].after <= read.unreadable[i].after, "unreadable lines keep the file's order");
    fuzz_check(last_log_id(read.entries, read.unreadable) <= largest_line_id, "a last id that another can follow");
    const LogText again = read_log_text(log_file_text(read.entries, read.unreadable));
    fuzz_check(again.entries == read.entries, "the written file reads back the same entries");
    fuzz_check(again.unreadable == read.unreadable, "its unreadable lines come back unchanged, in their places");
    return 0;
}
