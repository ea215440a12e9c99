#pragma once
// Fixed-layout values read out of byte blocks that Windows, firmware or a file gave.

#include <cstddef>
#include <cstring>
#include <span>

// The T stored at byte offset `at`, which may be unaligned; the caller has checked that
// sizeof(T) bytes lie there.
template <class T>
T read_at(std::span<const std::byte> bytes, size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}
