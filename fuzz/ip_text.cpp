// An address text: whatever parses writes back as a text that parses to the same address.
#include "base/socket_address.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto ip = parse_ip_text(fuzz_text(data, size));
    if (!ip) return 0;
    const std::string text = ip_text(*ip);
    fuzz_check(parse_ip_text(text) == *ip, "the written text reads back as the address");
    fuzz_check(text.size() <= 45, "at most 45 characters");
    return 0;
}
