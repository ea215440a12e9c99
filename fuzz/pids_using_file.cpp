// The per-file query's answer, any bytes at any length: never read past it, no zero pid, at
// most 1,023 pids and never more than the entries that fit.
#include "sys/locked_lookup.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto copy = std::make_unique<std::byte[]>(size);
    if (size > 0) std::memcpy(copy.get(), data, size);
    const std::vector<uint32_t> pids = parse_pids_using_file({copy.get(), size});
    fuzz_check(pids.size() <= 1023, "at most 1,023 pids");
    fuzz_check(size < 8 || pids.size() <= (size - 8) / 8, "only entries that fit");
    for (const uint32_t pid : pids) fuzz_check(pid != 0, "no zero pid");
    return 0;
}
