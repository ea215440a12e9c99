#include "sys/error_text.h"

#include "base/unicode.h"

std::string squeeze_white_space(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}
