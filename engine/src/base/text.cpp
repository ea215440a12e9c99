#include "base/text.h"

#include <cstdint>
#include <cstring>

#include "base/unicode.h"
#include "base/wide.h"

std::string truncate_chars(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t count = 0; count < n && pos < text.size(); ++count) next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

size_t char_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) append_utf8(out, next_code_point(bytes, pos));
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        // Plain ASCII eight bytes at a time.
        if (bytes.size() - pos >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + pos, 8);
            if ((word & 0x8080'8080'8080'8080u) == 0) {
                pos += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        // A decoded U+FFFD is only valid when the bytes spelled it.
        if (next_code_point(bytes, pos) == 0xFFFD && bytes.substr(start, pos - start) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}

std::string join_present(const std::vector<std::string_view>& parts, std::string_view separator) {
    std::string joined;
    for (const std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}
