#include "processes/services.h"

#include <gtest/gtest.h>

#include <algorithm>

// Wine runs services of its own (plug and play, RPC, ...) in processes with real pids.
TEST(ServicesOnWindows, ListsRunningServicesWithTheirProcesses) {
    const auto services = list_running_services();
    ASSERT_TRUE(services) << services.error().message;
    ASSERT_FALSE(services->empty());
    // A service that Windows is still starting has no process yet (in a fresh prefix under
    // load, seen for RPC); the running ones have theirs.
    EXPECT_TRUE(std::any_of(services->begin(), services->end(), [](const ServiceReading& s) { return s.pid != 0; }));

    ServiceMap map;
    uint32_t age = 15;
    bool needed = true;
    read_services(map, age, needed);
    EXPECT_FALSE(map.empty());
    for (const auto& [pid, names] : map) {
        EXPECT_NE(pid, 0u);
        for (const std::string& name : names) EXPECT_FALSE(name.empty());
    }
}
