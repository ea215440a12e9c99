#include "sys/power_tool.h"

#include "base/text.h"

Result<std::string> run_power_requests_tool() { return Error{"Windows' power settings tool did not run.", 0}; }

std::string console_output_text(std::string_view bytes, uint32_t) { return valid_utf8(bytes); }
