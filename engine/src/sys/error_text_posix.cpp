#include "sys/error_text.h"

#include <fmt/format.h>

#include <cstring>

std::string system_error_text(uint32_t code) {
    char buffer[256] = {};
    // The GNU form returns the message, which may or may not be in the buffer.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    if (!text || !*text) return fmt::format("error {}", code);
    return text;
}
