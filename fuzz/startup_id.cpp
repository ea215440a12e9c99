// A startup entry's id: the text of every id that parses is written back byte for byte.
#include "startup/startup_items.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    const std::optional<StartupTarget> target = parse_startup_id(text);
    if (!target) return 0;
    fuzz_check(startup_item_id(*target) == text, "a parsed id writes back the same");
    return 0;
}
