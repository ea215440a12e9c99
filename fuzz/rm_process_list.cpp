// The Restart Manager's entries, any bytes with any count: only whole entries are read, and
// each name stays within its field (256 and 64 units, at most 3 bytes of UTF-8 each).
#include "sys/locked_lookup.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t count = data[0] | (size_t{data[1]} << 8);
    const size_t n = size - 2;
    const auto copy = std::make_unique<std::byte[]>(n);
    if (n > 0) std::memcpy(copy.get(), data + 2, n);
    const std::vector<RmHolder> holders = parse_rm_process_list({copy.get(), n}, count);
    fuzz_check(holders.size() <= count && holders.size() <= n / sizeof(RmProcessInfo), "whole entries only");
    for (const RmHolder& h : holders) {
        fuzz_check(h.app_name.size() <= 256 * 3, "the name fits its field");
        fuzz_check(h.service_name.size() <= 64 * 3, "the service name fits its field");
    }
    return 0;
}
