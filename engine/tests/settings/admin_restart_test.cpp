/*
 * Checks how admin_restart_arguments rewrites a command line for a restart. Every --no-admin is
 * dropped, and the first --page is dropped with the value after it. Other arguments keep their
 * order and text, and --page with the given page is appended, followed by --tab when a tab is
 * given.
 */
#include "settings/admin_restart.h"

#include <gtest/gtest.h>

using Args = std::vector<std::string>;

TEST(AdminRestart, ArgumentRewrite) {
    struct Case {
        const char* what;
        Args given;
        std::optional<std::string_view> tab;
        Args expected;
    };
    const Case cases[] = {
        {"nothing given", {}, std::nullopt, {"--page", "traffic"}},
        {"every --no-admin goes, others stay in order",
         {"--no-admin", "--search", "a b", "--no-admin", "--data-dir", "C:\\x y\\"},
         std::nullopt,
         {"--search", "a b", "--data-dir", "C:\\x y\\", "--page", "traffic"}},
        {"the first --page and its value go, a later one stays",
         {"--page", "history", "--theme", "dark", "--page", "now"},
         std::nullopt,
         {"--theme", "dark", "--page", "now", "--page", "traffic"}},
        {"no tab: --tab is kept", {"--page", "system", "--tab", "memory"}, std::nullopt, {"--tab", "memory", "--page", "traffic"}},
        {"--page last, without a value", {"--locked", "C:\\a folder\\f.txt", "--page"}, std::nullopt,
         {"--locked", "C:\\a folder\\f.txt", "--page", "traffic"}},
        {"a search text that looks like options stays one argument",
         {"--search", "x\" --page \"y"},
         std::nullopt,
         {"--search", "x\" --page \"y", "--page", "traffic"}},
        {"with a tab", {"--tab", "drives", "--page", "system", "--no-admin"}, "memory",
         {"--page", "system", "--tab", "memory"}},
    };
    for (const Case& c : cases) {
        // The page passed is "system" when a tab is given and "traffic" otherwise. In the tab
        // case, --page system is dropped from the front and comes back before --tab memory, which
        // takes the place of --tab drives.
        EXPECT_EQ(admin_restart_arguments(c.given, c.tab ? "system" : "traffic", c.tab), c.expected) << c.what;
    }
}
