#pragma once
// What every fuzz target shares: the input as text or as a block of bytes, and a property check
// that stops the run (libFuzzer then saves the input) when the property fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/unicode.h"

inline std::string_view fuzz_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void fuzz_check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// A text the program shows: valid UTF-8, without white space at either end.
inline void fuzz_check_clean_text(const std::string& text) {
    fuzz_check(valid_utf8(text) == text, "a text is valid UTF-8");
    fuzz_check(trim_white_space(text) == text, "a text is trimmed");
}

// The input after its first `skip` bytes (those that choose the form), copied into a block of
// exactly its size so that the sanitizer sees any read past its end.
class FuzzBlock {
public:
    FuzzBlock(const uint8_t* data, size_t size, size_t skip)
        : size_(size > skip ? size - skip : 0), block_(std::make_unique<std::byte[]>(size_)) {
        if (size_ > 0) std::memcpy(block_.get(), data + skip, size_);
    }
    std::span<const std::byte> bytes() const { return {block_.get(), size_}; }

private:
    size_t size_;
    std::unique_ptr<std::byte[]> block_;
};
