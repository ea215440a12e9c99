// Version order: two texts (split at the first line feed) compare the opposite way round when
// swapped, and each equals itself.
#include "settings/versions.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzz_text(data, size);
    const size_t lf = input.find('\n');
    const std::string_view a = input.substr(0, lf);
    const std::string_view b = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    fuzz_check(compare_versions(a, a) == 0, "a version equals itself");
    fuzz_check(compare_versions(a, b) == (0 <=> compare_versions(b, a)), "swapping reverses the order");
    const std::string parsed = parse_version_text(a);
    fuzz_check(parsed.size() <= 64, "a version text has at most 64 bytes");
    return 0;
}
