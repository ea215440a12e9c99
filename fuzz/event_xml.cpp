// An event's XML, any bytes: one Data pair per "<Data" at most, no value longer than the text,
// values trimmed, and wording an event never fails on it.
#include "activity/events.h"

#include "base/unicode.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml = fuzz_text(data, size);
    size_t tags = 0;
    for (size_t at = xml.find("<Data"); at != std::string_view::npos; at = xml.find("<Data", at + 1)) ++tags;
    const auto pairs = event_data_pairs(xml);
    fuzz_check(pairs.size() <= tags, "one pair per Data element at most");
    for (const auto& [name, value] : pairs) {
        fuzz_check(name.size() <= size && value.size() <= size, "nothing longer than the text");
        fuzz_check(trim_white_space(value) == value, "values are trimmed");
    }
    const std::string first = first_data_text(xml);
    fuzz_check(first.size() <= size && trim_white_space(first) == first, "the first Data text is trimmed");
    if (const auto e = word_system_event({0, static_cast<uint16_t>(size), std::string(xml)}))
        fuzz_check(e->kind >= 4 && e->kind <= 13, "a System event kind");
    return 0;
}
