#include "sys/pdh.h"

#include <cmath>
#include <cstring>

#include "base/bytes.h"

namespace {

// UTF-16 at the offset, up to a NUL or the end of the buffer, as UTF-8 with U+FFFD for bad units.
std::string utf16_name(std::span<const std::byte> bytes, size_t at) {
    std::string out;
    for (; at + 2 <= bytes.size(); at += 2) {
        char32_t unit = read_at<uint16_t>(bytes, at);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 4 <= bytes.size()) {
            const char32_t low = read_at<uint16_t>(bytes, at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            } else {
                unit = 0xFFFD;
            }
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else if (unit < 0x10000) {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (unit >> 18));
            out += static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

}  // namespace

CounterArray parse_counter_array(std::span<const std::byte> buffer, uint64_t base, uint32_t count) {
    // Each item: name pointer (8), CStatus (4), padding (4), double (8).
    constexpr size_t item_size = 24;
    CounterArray out;
    const size_t fits = buffer.size() / item_size;
    for (size_t i = 0; i < count && i < fits; ++i) {
        const size_t at = i * item_size;
        const uint64_t pointer = read_at<uint64_t>(buffer, at);
        const double value = read_at<double>(buffer, at + 16);
        if (!std::isfinite(value)) continue;
        if (pointer < base || pointer - base >= buffer.size()) continue;
        out.emplace_back(utf16_name(buffer, static_cast<size_t>(pointer - base)), value);
    }
    return out;
}

