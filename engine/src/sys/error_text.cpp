/*
 * Joins a failure sentence with the system's text for its code, on one line.
 */
#include "sys/error_text.h"

#include <fmt/format.h>

#include "base/unicode.h"

std::string squeeze_white_space(std::string_view text) {
    std::string out;
    for (std::string_view word : split_white_space(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::string with_system_reason(std::string_view sentence, uint32_t code) {
    if (code == 0) return std::string(sentence);
    // Windows' descriptions end with a full stop; the C library's do not.
    std::string reason = squeeze_white_space(system_error_text(code));
    if (!reason.empty() && reason.back() != '.') reason += '.';
    // E.g. "Could not open x.", "Access is denied" and 5 give "Could not open x. Access is denied.
    // (error 5)".
    return fmt::format("{} {} (error {})", sentence, reason, code);
}
