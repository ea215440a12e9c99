#pragma once
// The system's own description of an error code.

#include <cstdint>
#include <string>

// Windows' message for a Windows error code (errno's on the stand-in), without its line break;
// "error {code}" when the system has none.
std::string system_error_text(uint32_t code);
