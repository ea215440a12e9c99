#include "base/wording.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/wide.h"

namespace {

bool is_ascii_letter_or_digit(char32_t cp) {
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
}

bool counts_as_initial(char32_t cp) {
    if (is_ascii_letter_or_digit(cp)) return true;
    return (cp >= 0xAA && is_alphabetic(cp)) || (cp >= 0xB2 && is_numeric(cp));
}

}  // namespace

std::string name_initial(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        if (!counts_as_initial(cp)) continue;
        std::string out;
        if (cp >= U'a' && cp <= U'z') {
            out += static_cast<char>(cp - U'a' + U'A');
        } else if (cp >= 0xB5) {
            for (char32_t upper : unicode_upper_char(cp)) append_utf8(out, upper);
        } else {
            append_utf8(out, cp);
        }
        return out;
    }
    return "?";
}

std::string int_text(int64_t value) { return fmt::format("{}", value); }

std::string fold_for_search(std::string_view text) {
    std::string kept;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        if (is_alphabetic(cp) || is_numeric(cp)) append_utf8(kept, cp);
    }
    return unicode_lower(kept);
}
