#pragma once
// What the program's own process costs right now. A figure Windows does not give stays 0.

#include <cstdint>

struct OwnUsage {
    uint64_t working_set = 0;
    uint64_t private_bytes = 0;
    uint64_t peak_working_set = 0;
    uint64_t processor_time = 0;  // 100-ns units, kernel plus user
    uint32_t handles = 0;
    uint32_t gdi_objects = 0;
    uint32_t user_objects = 0;
    bool operator==(const OwnUsage&) const = default;
};

// Linux: resident, its peak and anonymous memory of /proc/self/status, the open descriptors
// as handles, no drawing objects.
OwnUsage own_resource_use();
