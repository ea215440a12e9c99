#include "sys/trace.h"

#include <gtest/gtest.h>

#include <map>

TEST(TraceProperties, SizeOfTheBuffer) {
    EXPECT_EQ(trace_properties_size(0), 1152u);   // 120 + 1024 + 2, rounded to 8
    EXPECT_EQ(trace_properties_size(13), 1176u);  // "Varnoke trace": 120 + 1024 + 28 = 1172
    EXPECT_EQ(trace_properties_size(3), 1152u);   // 1152 exactly
}

TEST(StaleTraceSessions, NameRule) {
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"Varnoke trace 1234", 1234},     {"Varnoke short trace 7", 7}, {"Varnoke trace +12", 12},
        {"Varnoke trace 12a", std::nullopt}, {"Varnoke trace +", std::nullopt}, {"Varnoke trace ", std::nullopt},
        {"Varnoke trace", std::nullopt},  {"Varnoke trace  12", std::nullopt}, {"varnoke trace 12", std::nullopt},
        {"Varnoke trace 4294967296", std::nullopt}, {"Varnoke trace -1", std::nullopt}, {"Other 12", std::nullopt},
    };
    for (const auto& [name, pid] : cases) EXPECT_EQ(trace_session_pid(name), pid) << name;
}

TEST(StaleTraceSessions, WhichToStop) {
    const std::map<uint32_t, std::string> images = {{20, "C:\\Apps\\Varnoke\\VARNOKE.EXE"}, {30, "C:\\x\\other.exe"}};
    const auto image_of = [&](uint32_t pid) -> std::optional<std::string> {
        const auto found = images.find(pid);
        return found == images.end() ? std::nullopt : std::optional(found->second);
    };
    const std::vector<std::string> running = {"Varnoke trace 10", "Varnoke trace 20",  "Varnoke short trace 30",
                                              "Varnoke trace 99", "Varnoke trace 5x",  "NT Kernel Logger",
                                              "Varnoke trace +40"};
    EXPECT_EQ(stale_trace_sessions(running, 10, "varnoke.exe", image_of),
              (std::vector<std::string>{"Varnoke short trace 30", "Varnoke trace 99", "Varnoke trace +40"}));
    // Without this program's own file name no other copy can be recognised.
    EXPECT_EQ(stale_trace_sessions(running, 10, "", image_of),
              (std::vector<std::string>{"Varnoke trace 20", "Varnoke short trace 30", "Varnoke trace 99",
                                        "Varnoke trace +40"}));
}

TEST(StaleTraceSessions, ThisSystemListsNone) {
    // Linux has no sessions; Wine answers an empty list.
    const auto names = running_trace_session_names();
    EXPECT_TRUE(!names || names->empty());
    stop_stale_trace_sessions();
}
