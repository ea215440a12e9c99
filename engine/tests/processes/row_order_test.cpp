/*
 * Tests the comparison functions that order process-list lines, member processes, disk lines,
 * history lines, activity rows and the apps offered for a rule. Most tests run a comparator
 * through sorted_keys, which stable-sorts a copy and returns each item's key, so each expected
 * vector spells out the whole order. The cases centre on ties and missing figures: letter case in
 * names, a NaN processor share and an absent GPU share.
 */
#include "processes/row_order.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A nullopt gpu means the line has no GPU figure. The GPU cases expect it to sort as -1, below a
// share of 0.
AppGroup line(std::string key, std::string name, float cpu = 0, std::optional<float> gpu = std::nullopt) {
    AppGroup g;
    g.key = std::move(key);
    g.name = std::move(name);
    g.cpu_share = cpu;
    g.gpu_share = gpu;
    return g;
}

// Because std::stable_sort keeps tied items in input order, any result that differs from the input
// order comes from the comparator itself.
template <class T, class Before>
std::vector<std::string> sorted_keys(std::vector<T> items, Before before, std::string (*key)(const T&)) {
    std::stable_sort(items.begin(), items.end(), before);
    std::vector<std::string> keys;
    for (const T& item : items) keys.push_back(key(item));
    return keys;
}

std::string group_key(const AppGroup& g) { return g.key; }

}  // namespace

// Line d's NaN processor share comes first when descending and last when ascending, so it sorts as
// the largest figure. Lines b and c tie at 0.2 and also on their names ignoring case, so key order
// puts b first in both directions.
TEST(RowOrder, ProcessListColumns) {
    struct Case {
        const char* label;
        SortColumn column;
        bool descending;
        std::vector<std::string> keys;
    };
    // b and c tie on the processor: names ignoring case, then keys, whatever the direction.
    const std::vector<AppGroup> lines = {
        line("a", "Zed", 0.5f, 0.1f), line("b", "beta", 0.2f), line("c", "Beta", 0.2f, 0.0f),
        line("d", "alpha", std::nanf(""), 0.3f)};
    const Case cases[] = {
        {"processor, descending", SortColumn::Processor, true, {"d", "a", "b", "c"}},
        {"processor, ascending", SortColumn::Processor, false, {"b", "c", "a", "d"}},
        {"GPU: none sorts as -1", SortColumn::Gpu, true, {"d", "a", "c", "b"}},
        {"GPU ascending", SortColumn::Gpu, false, {"b", "c", "a", "d"}},
    };
    for (const Case& c : cases) {
        const auto before = [&](const AppGroup& x, const AppGroup& y) {
            return line_comes_before(x, y, c.column, c.descending);
        };
        EXPECT_EQ(sorted_keys(lines, before, group_key), c.keys) << c.label;
    }
}

// The names differ only in letter case, so with equal memory the lower pid 3 comes first in both
// directions. One more byte of private memory then makes the direction decide.
TEST(RowOrder, MembersTieOnNameThenPid) {
    ProcessInfo a;
    a.name = "tab";
    a.pid = 9;
    ProcessInfo b = a;
    b.name = "Tab";
    b.pid = 3;
    EXPECT_TRUE(member_comes_before(b, a, SortColumn::Memory, true));
    EXPECT_FALSE(member_comes_before(a, b, SortColumn::Memory, false));
    b.private_bytes = 1;
    EXPECT_TRUE(member_comes_before(b, a, SortColumn::Memory, true));
    EXPECT_TRUE(member_comes_before(a, b, SortColumn::Memory, false));
}

TEST(RowOrder, DiskLines) {
    // Only w has disk traffic, so it leads. The rest tie at zero: z, named Alpha with the subtitle
    // beta, comes before both spellings of mail, which end up as x then y.
    std::vector<AppGroup> lines = {line("x", "mail"), line("y", "Mail"), line("z", "Alpha"), line("w", "zip")};
    lines[3].io_bytes_per_sec = 5;
    lines[2].subtitle = "beta";  // sorts under its second name
    std::vector<const AppGroup*> sorted;
    for (const AppGroup& l : lines) sorted.push_back(&l);
    sort_lines_by_disk(sorted);
    std::vector<std::string> keys;
    for (const AppGroup* l : sorted) keys.push_back(l->key);
    EXPECT_EQ(keys, (std::vector<std::string>{"w", "z", "x", "y"}));
}

// The names are labels only. The expected vector is the order order_history_lines gives for these
// six sets of figures, with the two items labelled idle placed last.
TEST(RowOrder, HistoryLines) {
    struct Named {
        std::string name;
        HistoryLineFigures f;
    };
    const std::vector<Named> items = {
        {"idle, first place", {false, 0, 900, 0, 0, 0}},
        {"disk makes it busy", {false, 0, 10, 1'048'576, 5, 0.0004f}},
        {"busy processor", {false, 0, 10, 0, 6, 0.3f}},
        {"no GPU", {false, 0, 20, 0, 7, 0.1f}},
        {"GPU 0, more memory", {true, 0, 30, 0, 8, 0.1f}},
        {"idle, second place", {false, 0, 900, 0, 1, 0}},
    };
    auto before = [](const Named& a, const Named& b) { return order_history_lines(a.f, b.f); };
    auto name = +[](const Named& n) { return n.name; };
    EXPECT_EQ(sorted_keys(items, before, name),
              (std::vector<std::string>{"busy processor", "GPU 0, more memory", "no GPU", "disk makes it busy",
                                        "idle, first place", "idle, second place"}));
}

TEST(RowOrder, ActivityRowsAndRuleApps) {
    const AppGroup apple = line("1", "apple");
    const AppGroup Bee = line("2", "Bee");
    // Each row pairs a group with three figures.
    EXPECT_TRUE(order_activity_rows({&Bee, 10, 0, 0}, {&apple, 4, 5, 9}));
    EXPECT_TRUE(order_activity_rows({&Bee, 4, 5, 2}, {&apple, 9, 0, 1}));
    // This check and the next swap only the groups, so these figures tie and the name decides
    // ignoring case: apple comes before Bee.
    EXPECT_TRUE(order_activity_rows({&apple, 4, 5, 2}, {&Bee, 9, 0, 2}));
    EXPECT_FALSE(order_activity_rows({&Bee, 4, 5, 2}, {&apple, 9, 0, 2}));

    // The expected order groups apps by kind, Apps then Background then Windows. Within a kind,
    // names are sorted ignoring case, so atlas precedes Word.
    const std::vector<RuleAppEntry> apps = {{"Zip", AppKind::Background, "z"},
                                            {"update", AppKind::Windows, "u"},
                                            {"Word", AppKind::Apps, "w"},
                                            {"atlas", AppKind::Apps, "a"}};
    auto key = +[](const RuleAppEntry& e) { return e.key; };
    EXPECT_EQ(sorted_keys(apps, order_rule_apps, key), (std::vector<std::string>{"a", "w", "z", "u"}));
}
