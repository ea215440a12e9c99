// The history folder's clock-ahead note: a note read writes back to the same bytes.
#include "history/clock_ahead.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<ClockAhead> ahead = parse_clock_ahead(fuzz_text(data, size));
    if (!ahead) return 0;
    fuzz_check(parse_clock_ahead(clock_ahead_text(*ahead)) == ahead, "a note written reads back the same");
    fuzz_check(clock_ahead_at(*ahead, ahead->at) == ahead->seconds, "at its own time the note holds whole");
    return 0;
}
