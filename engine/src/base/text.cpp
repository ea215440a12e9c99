#include "base/text.h"

#include "base/unicode.h"
#include "base/wide.h"

std::string truncate_chars(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t count = 0; count < n && pos < text.size(); ++count) next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) append_utf8(out, next_code_point(bytes, pos));
    return out;
}

std::string name_initial(std::string_view name) {
    size_t pos = 0;
    while (pos < name.size()) {
        const char32_t cp = next_code_point(name, pos);
        const bool ascii = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
        if (!ascii && !(cp >= 0xAA && is_alphabetic(cp)) && !(cp >= 0xB2 && is_numeric(cp))) continue;
        std::string out;
        if (cp >= 'a' && cp <= 'z') {
            out += static_cast<char>(cp - 'a' + 'A');
        } else if (cp >= 0xB5) {
            for (const char32_t u : unicode_upper_char(cp)) append_utf8(out, u);
        } else {
            append_utf8(out, cp);
        }
        return out;
    }
    return "?";
}
