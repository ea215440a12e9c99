// Reading the speed-test services' answers: home page, script, server list, timing header.
#include "benchmarks/speedtest_services.h"

#include <gtest/gtest.h>

TEST(SpeedServices, ScriptPathIsTheFirstShortScriptRun) {
    const std::string long_run = "/app-" + std::string(57, 'a') + ".js";  // 65 bytes
    ASSERT_EQ(long_run.size(), 65u);
    const struct {
        std::string page;
        std::optional<std::string> path;
    } cases[] = {
        {R"(<link href="/app-1.css"><script src="/app-ab_9.js"></script><script src="/app-z.js">)", "/app-ab_9.js"},
        {"<script src=\"" + long_run + "\"></script><script src=\"/app-b.js\">", "/app-b.js"},
        {"<script src=\"" + long_run + "\">", std::nullopt},
        {"/app-x.jsx /app-y.j", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(script_path_in(c.page), c.path) << c.page;
}

TEST(SpeedServices, TokenIsShortPlainLettersAndDigits) {
    const struct {
        std::string script;
        std::optional<std::string> token;
    } cases[] = {
        {R"(a={token:"YXNkZmFz123",b:1})", "YXNkZmFz123"},
        {"token:\"" + std::string(128, 'a') + "\"", std::string(128, 'a')},
        {"token:\"" + std::string(129, 'a') + "\"", std::nullopt},
        {R"(token:"ab-cd")", std::nullopt},
        {R"(token:"")", std::nullopt},
        {R"(token:"abc)", std::nullopt},
        {R"(token: "abc")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(token_in(c.script), c.token) << c.script;
}

TEST(SpeedServices, ServerListKeepsFourAcceptableServers) {
    const std::string answer = R"({"targets":[
        {"name":"x","url":"https:\/\/ipv4-c001-abc.nflxvideo.net\/speedtest?c=de\u0026n=1","location":{"city":"FRANKFURT AM MAIN"}},
        {"url":"https://ipv4-c001-abc.nflxvideo.net/speedtest?c=again","location":{"city":"Berlin"}},
        {"url":"http://ipv4-c002-abc.nflxvideo.net/speedtest?c=plain","location":{"city":"Bonn"}},
        {"url":"https://ipv4-c003-abc.example.net/speedtest?c=other","location":{"city":"Köln"}},
        {"url":"https://ipv4-c004-abc.nflxvideo.net/speedtest?","location":{"city":"Empty"}},
        {"url":"https://ipv4-c005-abc.nflxvideo.net/speedtest?q=5","location":{"city":"SAO  PAULO"}},
        {"url":"https://ipv4-c006-abc.nflxvideo.net/speedtest?q=6","location":{"city":"São Paulo"}},
        {"url":"https://ipv4-c007-abc.nflxvideo.net/speedtest?q=7"},
        {"url":"https://ipv4-c008-abc.nflxvideo.net/speedtest?q=8","location":{"city":"ÉVORA"}},
        {"url":"https://ipv4-c009-abc.nflxvideo.net/speedtest?q=9","location":{"city":"Nine"}}
    ]})";
    const std::vector<SpeedServer> expected = {
        {"ipv4-c001-abc.nflxvideo.net", "c=de&n=1", "Frankfurt Am Main"},
        {"ipv4-c005-abc.nflxvideo.net", "q=5", "Sao  Paulo"},
        {"ipv4-c006-abc.nflxvideo.net", "q=6", "São Paulo"},
        {"ipv4-c007-abc.nflxvideo.net", "q=7", ""},
    };
    EXPECT_EQ(servers_in(answer, ".nflxvideo.net"), expected);
    EXPECT_TRUE(servers_in(R"({"url":"https://a.nflxvideo.net/speedtest?x)", ".nflxvideo.net").empty());
    EXPECT_TRUE(servers_in("{}", ".nflxvideo.net").empty());
}

TEST(SpeedServices, TitleCaseAndLocations) {
    EXPECT_EQ(title_case_word("ÉVORA"), "Évora");
    EXPECT_EQ(title_case_word(""), "");
    EXPECT_EQ(hetzner_location_name("hel1"), "Helsinki, Finland");
    for (std::string_view code : {"HEL1", "hel", ""}) EXPECT_EQ(hetzner_location_name(code), std::nullopt) << code;
    EXPECT_EQ(netflix_label.size(), 26u);
    EXPECT_EQ(speed_endpoints().site_host.size(), 8u);
    EXPECT_EQ(speed_endpoints().service_domain.size(), 14u);
    EXPECT_TRUE(speed_options_for(speed_endpoints().default_host, speed_endpoints()).default_host);
    EXPECT_FALSE(speed_options_for("", speed_endpoints()).default_host);
}

TEST(SpeedServices, ServerTimingDurations) {
    const struct {
        std::string text;
        std::vector<double> durations;
    } cases[] = {
        {"cfL4;desc=\"?\", edge; dur=12.5 ;desc=x, origin;dur=3", {12.5, 3}},
        {"a;dur=-1, b;dur=inf, c;dur=nan, d;dur=x, e;dur=", {}},
        {"a;dur=2;dur=5, b;desc=1", {2}},
        {"", {}},
        {" dur=0 ", {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(server_timing_durations(c.text), c.durations) << c.text;
}

TEST(SpeedServices, QuickestLocationKeepsTheEarlierOfEqualTimes) {
    EXPECT_EQ(quickest_location({30.0, 12.0, 12.0, 40.0, std::nullopt, std::nullopt}), 1u);
    EXPECT_EQ(quickest_location({std::nullopt, std::nullopt}), std::nullopt);
    EXPECT_EQ(quickest_location({std::nullopt, 0.0}), 1u);
}

TEST(SpeedServices, AGivenHostMayNameItsPort) {
    const struct {
        std::string text;
        HostAndPort expected;
    } cases[] = {
        {"speed.example", {"speed.example", 443}},
        {"localhost:8443", {"localhost", 8443}},
        {"127.0.0.1:1", {"127.0.0.1", 1}},
        {"[::1]:9", {"::1", 9}},
        {"[::1]", {"::1", 443}},
        {"::1", {"::1", 443}},                     // a bare IPv6 address keeps its colons
        {"host:0", {"host:0", 443}},               // not a port: the text stays whole
        {"host:65536", {"host:65536", 443}},
        {"host:x", {"host:x", 443}},
        {"host:", {"host:", 443}},
        {"[::1]:x", {"[::1]:x", 443}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_host_port(c.text, 443), c.expected) << c.text;
}
