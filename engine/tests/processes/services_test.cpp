/*
 * Tests the service helpers that group service names by hosting pid, recognise a service host by
 * its file name, and pace service reads over passes. services_due both answers and advances the
 * pass count, so each case checks the count after the call as well as the answer.
 */
#include "processes/services.h"

#include <gtest/gtest.h>

TEST(Services, MapKeepsEnumerationOrderAndDropsUnnamedOrHostless) {
    // Pid 700 keeps its three named entries in listing order, while the empty name and the pid 0
    // entry are dropped, which leaves two keys.
    const std::vector<ServiceReading> services = {
        {700, "Windows Event Log"}, {812, "DHCP Client"}, {700, "Remote Procedure Call"},
        {700, ""},                  {0, "Print Spooler"}, {700, "Windows Time"},
    };
    const ServiceMap map = build_service_map(services);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(700), (std::vector<std::string>{"Windows Event Log", "Remote Procedure Call", "Windows Time"}));
    EXPECT_EQ(map.at(812), (std::vector<std::string>{"DHCP Client"}));
    EXPECT_EQ(map.count(0), 0u);
}

TEST(Services, ServiceHostName) {
    struct Case {
        const char* name;
        bool host;
    };
    // The match ignores letter case, but a missing extension, trailing padding or an extra prefix
    // each make it fail.
    const Case cases[] = {
        {"svchost.exe", true}, {"SVCHOST.EXE", true}, {"SvcHost.Exe", true}, {"svchost", false},
        {"svchost.exe ", false}, {"xsvchost.exe", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_service_host(c.name), c.host) << c.name;
}

TEST(Services, ReadCadence) {
    struct Case {
        uint32_t age;
        bool new_host;
        bool needed;
        bool due;
        uint32_t age_after;
    };
    // A read is due when one is needed, when a new host appears, or once the count has reached 14.
    // The count grows on every call, due or not, and stops at UINT32_MAX instead of wrapping.
    const Case cases[] = {
        {0, false, true, true, 1},    // never read yet
        {0, false, false, false, 1},
        {13, false, false, false, 14},
        {14, false, false, true, 15},  // the fifteenth pass since the last read
        {20, false, false, true, 21},
        {3, true, false, true, 4},     // a new service host: read in the pass it appears
        {UINT32_MAX, false, false, true, UINT32_MAX},
    };
    for (const auto& c : cases) {
        uint32_t age = c.age;
        EXPECT_EQ(services_due(age, c.new_host, c.needed), c.due) << c.age << c.new_host << c.needed;
        EXPECT_EQ(age, c.age_after) << c.age;
    }
}

TEST(Services, ReadResetsTheCount) {
    ServiceMap map{{5, {"Old"}}};
    uint32_t age = 15;
    bool needed = true;
    // The platform reader runs for real, and on every platform it must reset the count and clear
    // the needed flag.
    read_services(map, age, needed);
    EXPECT_EQ(age, 0u);
    EXPECT_FALSE(needed);
#ifndef _WIN32
    EXPECT_TRUE(map.empty());  // no Windows services here
#endif
}
