// The logical-processor records and the counter array, fed any bytes: the walkers read only
// the block they were given, every core has at least one name, each name is "group,number"
// with a bit number below 64, and the array gives no more items than it was told of.
//
// Input: one byte choosing the reader, then the bytes.
#include "hardware/processor_figures.h"
#include "sys/pdh.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    const auto block = std::make_unique<std::byte[]>(n);
    if (n > 0) std::memcpy(block.get(), data + 1, n);
    const std::span<const std::byte> bytes(block.get(), n);
    if (data[0] % 2 == 0) {
        for (const auto& core : core_map_from_topology(bytes)) {
            fuzz_check(!core.empty(), "a core has a processor");
            for (const auto& name : core) {
                const size_t comma = name.find(',');
                fuzz_check(comma != std::string::npos, "a name has a comma");
                const auto bit = parse_whole_number<unsigned>(std::string_view(name).substr(comma + 1));
                fuzz_check(bit && *bit < 64, "a bit number lies below 64");
            }
        }
    } else {
        const uint32_t count = n > 0 ? data[1] : 0;
        const auto items = parse_counter_array(bytes, 0x1000, count);
        fuzz_check(items.size() <= count, "no more items than counted");
        for (const auto& [name, value] : items) {
            fuzz_check(valid_utf8(name) == name, "a name is valid UTF-8");
            fuzz_check(std::isfinite(value), "a value is finite");
        }
    }
    return 0;
}
