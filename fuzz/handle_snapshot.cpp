// The handle snapshot, the type table and an object name, any bytes at any length (first byte
// picks the reader): nothing is read past the buffer, only whole entries, and names come only
// from inside the buffer.
#include "sys/handles.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    // 8-byte aligned, as Windows' buffers are; name addresses are offsets made absolute here.
    const auto words = std::make_unique<uint64_t[]>(n / 8 + 1);
    auto* bytes = reinterpret_cast<std::byte*>(words.get());
    if (n > 0) std::memcpy(bytes, data + 1, n);
    const uint64_t base = reinterpret_cast<uintptr_t>(bytes);
    const std::span<const std::byte> buffer(bytes, n);
    switch (data[0] % 3) {
    case 0: {
        const auto entries = parse_handle_snapshot(buffer);
        fuzz_check(n < 16 ? entries.empty() : entries.size() <= (n - 16) / 40, "only whole entries");
        break;
    }
    case 1: {
        // Name addresses are written as offsets: move them to where the buffer lies.
        for (size_t at = 8; at + 104 <= n; at += 104) {
            uint64_t address = 0;
            std::memcpy(&address, bytes + at + 8, 8);
            address += base;
            std::memcpy(bytes + at + 8, &address, 8);
        }
        const auto types = parse_type_table(buffer, base);
        fuzz_check(types.size() <= 256, "at most 256 types");
        for (const auto& [index, name] : types) fuzz_check(name.size() <= n / 2 * 3, "a name fits in the buffer");
        break;
    }
    default: {
        if (n >= 16) {
            uint64_t address = 0;
            std::memcpy(&address, bytes + 8, 8);
            address += base;
            std::memcpy(bytes + 8, &address, 8);
        }
        fuzz_check(parse_object_name(buffer, base).size() <= n / 2 * 3, "the name fits in the buffer");
        break;
    }
    }
    return 0;
}
