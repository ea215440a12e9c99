#include "sys/error_text.h"

// Linux has no table of Windows' messages.
std::string windows_error_text(uint32_t) { return {}; }
