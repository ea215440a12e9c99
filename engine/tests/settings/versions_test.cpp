#include "settings/versions.h"

#include <gtest/gtest.h>

TEST(Versions, ParseVersionText) {
    const struct {
        std::string_view text;
        std::string_view want;
    } cases[] = {
        {"  1.2.3 \t", "1.2.3"},
        {"1.2.3-beta+7", "1.2.3-beta+7"},
        {"v1.0", "v1.0"},
        {"1.2 3", ""},
        {"1_2", ""},
        {"", ""},
        {"   ", ""},
        {"\xC3\xA9", ""},
        {std::string_view("1111111111111111111111111111111111111111111111111111111111111111"), std::string_view("1111111111111111111111111111111111111111111111111111111111111111")},
        {std::string_view("11111111111111111111111111111111111111111111111111111111111111111"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version_text(c.text), c.want) << c.text;
}

TEST(Versions, CompareVersions) {
    const struct {
        std::string_view a, b;
        std::strong_ordering want;
    } cases[] = {
        {"1.2.0", "1.2", std::strong_ordering::equal},
        {"1.2.0", "V1.2", std::strong_ordering::equal},
        {"1.2.0", "1.2+build.5", std::strong_ordering::equal},
        {"1.10", "1.9", std::strong_ordering::greater},
        {"v1.10", "1.9", std::strong_ordering::greater},
        {"1.2.0-alpha", "1.2.0", std::strong_ordering::less},
        {"1.x.3", "1.0.3", std::strong_ordering::equal},
        {"1.2-", "1.2", std::strong_ordering::less},
        {"1.2", "1.2-", std::strong_ordering::greater},
        {"18446744073709551616", "0", std::strong_ordering::equal},  // overflow reads as 0
        {" 2 ", "1.99", std::strong_ordering::greater},
    };
    for (const auto& c : cases) EXPECT_TRUE(compare_versions(c.a, c.b) == c.want) << c.a << " vs " << c.b;

    // Pre-release identifiers in their documented order.
    const std::string_view chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"};
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_TRUE(compare_versions(chain[i], chain[i + 1]) < 0) << chain[i] << " < " << chain[i + 1];
        EXPECT_TRUE(compare_versions(chain[i + 1], chain[i]) > 0) << chain[i + 1] << " > " << chain[i];
    }
}

TEST(Versions, VersionFloorRefusesOnlyAnOlderProgram) {
    using V = std::optional<std::string>;
    const struct {
        V incoming, in_place;
        bool allowed;
    } cases[] = {
        {"1.4.1.0", "1.4.0.0", true},   // an update
        {"1.4.0.0", "1.4.0.0", true},   // a repair
        {"1.3.9.0", "1.4.0.0", false},  // an older release
        {"1.4.0.0", "1.10.0.0", false}, // compared as numbers, not as text
        {"1.10.0.0", "1.9.0.0", true},
        {"2.0.0.0", std::nullopt, true},   // nothing in place
        {std::nullopt, std::nullopt, true},
        {std::nullopt, "1.4.0.0", false},  // no version over one that has one
    };
    for (const auto& c : cases)
        EXPECT_EQ(version_floor_allows(c.incoming, c.in_place), c.allowed)
            << c.incoming.value_or("none") << " over " << c.in_place.value_or("none");
}

TEST(Versions, ClassifyUpdateError) {
    const struct {
        std::string_view message;
        UpdateError want;
    } cases[] = {
        {"Could not fetch: HTTP STATUS: 404", {UpdateErrorKind::NotFound, {}}},
        {"the connection timed out", {UpdateErrorKind::NoConnection, {}}},
        {"checksum failed after a network error", {UpdateErrorKind::Mismatch, {}}},
        {"", {UpdateErrorKind::Other, ""}},
        {"Varnoke is not properly installed", {UpdateErrorKind::NotInstalled, {}}},
        {"http status: 429", {UpdateErrorKind::AskedToWait, {}}},
        {"http status: 403", {UpdateErrorKind::AskedToWait, {}}},
        {"json error: line 1", {UpdateErrorKind::Unreadable, {}}},
        {"cannot open (os error 3)", {UpdateErrorKind::NotFound, {}}},
        {"Windows could not start the updater with your own rights, so it was not started as you.",
         {UpdateErrorKind::NotAsUser, {}}},
        {"Something Else", {UpdateErrorKind::Other, "Something Else"}},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_update_error(c.message), c.want) << c.message;
    const std::string long_message(130, 'x');
    EXPECT_EQ(classify_update_error(long_message).message, std::string(120, 'x'));
}

TEST(Versions, ClassifyFeed) {
    const struct {
        std::string_view feed;
        Feed want;
    } cases[] = {
        {"https://quembyware.example/releases", {FeedKind::Url, {}, {}, "quembyware.example"}},
        {"https://github.com/Quemby/varnoke/", {FeedKind::GitHub, "Quemby", "varnoke", {}}},
        {"HTTPS://GitHub.com/Quemby/varnoke", {FeedKind::GitHub, "Quemby", "varnoke", {}}},
        {"https://github.com/Quemby/varnoke/releases", {FeedKind::Url, {}, {}, "github.com"}},
        {"https://github.com/Quemby/var noke", {FeedKind::Url, {}, {}, "github.com"}},
        {"http://localhost:8443/feed", {FeedKind::Url, {}, {}, "localhost:8443"}},
        {"https://", {FeedKind::Folder, {}, {}, {}}},  // the slashes go first
        {"https:///x", {FeedKind::Url, {}, {}, ""}},
        {"C:\\Releases\\Varnoke", {FeedKind::Folder, {}, {}, {}}},
        {"", {FeedKind::Folder, {}, {}, {}}},
        {" /// ", {FeedKind::Folder, {}, {}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_feed(c.feed), c.want) << c.feed;
}

TEST(Versions, RestartArgumentsDropSignInAndElevation) {
    EXPECT_EQ(restart_arguments({"--startup", "--data-dir", "D", "--asked-admin", "--startup", "--nerd"}),
              (std::vector<std::string>{"--data-dir", "D", "--nerd"}));
}

TEST(Versions, AdminRestartArgumentsReplaceThePageAndTab) {
    using Args = std::vector<std::string>;
    struct Case {
        Args in;
        std::string_view page;
        std::optional<std::string_view> tab;
        Args out;
    };
    const Case cases[] = {
        // Only the options a user gives go on: no test option, no "--no-admin".
        {{"--no-admin", "--data-dir", "D", "--no-admin", "--locked", "C:\\a b.db"}, "system", "drives",
         {"--locked", "C:\\a b.db", "--page", "system", "--tab", "drives"}},
        // Every "--page" and "--tab" goes, so that the page asked for is the one read.
        {{"--page", "monitor", "--tab", "now", "--page", "history"}, "system", "board",
         {"--page", "system", "--tab", "board"}},
        {{"--nerd", "--page"}, "system", "summary", {"--nerd", "--page", "system", "--tab", "summary"}},
        {{"--select", "My App.exe", "--tab"}, "system", "memory",
         {"--select", "My App.exe", "--page", "system", "--tab", "memory"}},
        {{}, "system", "processor", {"--page", "system", "--tab", "processor"}},
        // A search text that looks like options stays one argument.
        {{"--search", "x\" --page \"y", "--no-admin"}, "traffic", std::nullopt,
         {"--search", "x\" --page \"y", "--page", "traffic"}},
        // Without a tab an earlier "--tab" stays.
        {{"--tab", "now", "--page", "system"}, "traffic", std::nullopt, {"--tab", "now", "--page", "traffic"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin_restart_arguments(c.in, c.page, c.tab), c.out) << ::testing::PrintToString(c.in);
}
