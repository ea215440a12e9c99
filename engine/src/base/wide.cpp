/*
 * Converts between UTF-8, code points and UTF-16. next_code_point is the one decoder that
 * utf8_to_utf16 and the Unicode helpers share. Bad input, whether an invalid UTF-8 sequence or a
 * lone UTF-16 surrogate, becomes U+FFFD and conversion goes on.
 */
#include "base/wide.h"

#include <algorithm>

namespace {
constexpr char32_t replacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For U+00E9 this gives 0xC0|0x03 = C3, then 0x80|0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t next_code_point(std::string_view text, size_t& pos) {
    // The caller must keep pos below text.size().
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t length = 0;
    char32_t cp = 0;
    // Bounds of the second byte per lead byte exclude overlong forms and surrogates.
    unsigned char low = 0x80, high = 0xBF;
    // Lead bytes C0, C1 and F5 to FF, as well as stray continuation bytes, fall to the else below
    // and take one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        // The F4 upper bound keeps the result at or below U+10FFFF.
        if (b0 == 0xF4) high = 0x8F;
    } else {
        ++pos;
        return replacement;
    }
    size_t i = 1;
    for (; i < length; ++i) {
        if (pos + i >= text.size()) break;
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (i == 1 ? (b < low || b > high) : !is_continuation(b)) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    // i counts the bytes accepted, so a bad byte is not consumed and gets decoded afresh by the
    // next call. For example, E2 82 41 gives U+FFFD and advances 2, and then "A" follows.
    pos += i;
    return i == length ? cp : replacement;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = replacement;
        }
        append_utf8(out, u);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = next_code_point(text, pos);
        // The decoder never returns a surrogate, so only code points above the BMP need a pair.
        // U+1F600 gives D83D DE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void copy_wide_truncated(char16_t* destination, size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    const std::u16string wide = utf8_to_utf16(text);
    // capacity − 1 leaves room for the terminating zero.
    const size_t count = std::min(wide.size(), capacity - 1);
    std::copy_n(wide.begin(), count, destination);
    destination[count] = 0;
}
