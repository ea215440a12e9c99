#pragma once
// The Windows services that run now, with the processes that host them.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// One active Win32 service as the service control manager lists it.
struct ServiceReading {
    uint32_t pid = 0;          // 0 when Windows gave none
    std::string display_name;  // empty when Windows gave none
};

// The active Win32 services in the order Windows lists them. An Error when the service
// control manager cannot be opened; a listing that fails part-way gives what was read.
Result<std::vector<ServiceReading>> list_running_services();
