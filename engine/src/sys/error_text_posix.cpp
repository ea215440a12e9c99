#include "sys/error_text.h"

#include <cstring>

// Linux has no table of Windows' messages.
std::string windows_error_text(uint32_t) { return {}; }

std::string system_error_text(uint32_t code) {
    char buffer[256] = {};
    // The GNU form returns the message, which may or may not be in the buffer.
    const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    return text && *text ? std::string(text) : "error " + std::to_string(code);
}
