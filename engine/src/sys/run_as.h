#pragma once
// Who a Linux process runs as.

#include <cstdint>
#include <vector>

// The user a Linux process runs as: its real user and group and its supplementary groups.
struct RunAs {
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::vector<uint32_t> groups;
    bool operator==(const RunAs&) const = default;
};
