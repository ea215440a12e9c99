#include "sys/power_tool.h"

Result<std::string> run_power_requests_tool() { return Error{"Windows' power settings tool did not run.", 0}; }
