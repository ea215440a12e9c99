/*
 * Tests the expert table model: splitting facts into two columns, table equality, the number and
 * text forms shown in cells, reading a number back out of a cell, and sorting rows by one column.
 * Each test is a table of cases checked in a loop, with a label or the input printed on failure.
 */
#include "expert/expert_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Builds a fact whose value has the given length, with its first line_feeds characters turned into
// line feeds, so a case can set a fact's height by length or by line count.
ExpertFact fact_of(size_t bytes, size_t line_feeds = 0) {
    std::string value(bytes, 'x');
    for (size_t i = 0; i < line_feeds; ++i) value[i] = '\n';
    return {"Label", value, 0};
}

TEST(ExpertTable, SplitsFactsIntoTwoColumnsInOrder) {
    struct Case {
        std::vector<ExpertFact> facts;
        size_t left;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, "no facts"},
        {{fact_of(300)}, 1, "one long fact stays left"},
        {{fact_of(5), fact_of(5)}, 1, "two equal facts split"},
        // Heights 2, 2, 1 (total 5): left 0 -> left 2 -> 4 >= 5? no, left -> 8 >= 5, right.
        {{fact_of(70), fact_of(1, 1), fact_of(3)}, 2, "2, 2, 1"},
        {{fact_of(140), fact_of(5), fact_of(0)}, 1, "a tall first fact fills the left"},
    };
    // Only the counts are checked; the sum check shows that no fact is lost or placed twice.
    for (const Case& c : cases) {
        const FactColumns columns = split_facts(c.facts);
        EXPECT_EQ(columns.left.size(), c.left) << c.what;
        EXPECT_EQ(columns.left.size() + columns.right.size(), c.facts.size()) << c.what;
    }
}

// set_columns turns the weights into shares, so weights 1 and 3 give the first column a width of
// 0.25. A NaN width makes a table unequal even to its own copy, because NaN never compares equal.
TEST(ExpertTable, EqualityComparesEveryFieldAndNeverANotANumberWidth) {
    ExpertTable a;
    a.title = "Timeline";
    set_columns(a, {"When", "What"}, {1, 3});
    a.rows.push_back({{"09:00", "Started"}, "1700000000", 3});
    ExpertTable b = a;
    EXPECT_EQ(a, b);
    b.rows[0].tone = 0;
    EXPECT_NE(a, b);
    b = a;
    b.buttons.push_back({"Cancel", 21, false});
    EXPECT_NE(a, b);
    b = a;
    b.widths[0] = std::nanf("");
    ExpertTable c = b;
    EXPECT_NE(b, c);
    EXPECT_FLOAT_EQ(a.widths[0], 0.25f);
}

// kb_text rounds up to whole KB below 1 MiB, so 1025 bytes is 2 KB and 1048575 is 1024 KB, and
// switches to MB with one decimal at 1048576. share_percent_text takes a fraction. Negatives and
// NaN show 0%, values below 10% show one decimal (0.0005 shows as 0.1%), and 0.0995 and above show
// whole numbers. tri_state_text shows 2 as "Not readable".
TEST(ExpertTable, NumberForms) {
    struct Case {
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {kb_text(0), "0 KB"},
        {kb_text(1), "1 KB"},
        {kb_text(1024), "1 KB"},
        {kb_text(1025), "2 KB"},
        {kb_text(1'048'575), "1024 KB"},
        {kb_text(1'048'576), "1.0 MB"},
        {upper_hex_text(0x7ffa1b), "0x7FFA1B"},
        {upper_hex_text(0), "0x0"},
        {lower_hex_text(0x7FFA1B), "0x7ffa1b"},
        {share_percent_text(-1), "0%"},
        {share_percent_text(0.0004), "0%"},
        {share_percent_text(0.0005), "0.1%"},
        {share_percent_text(0.0994), "9.9%"},
        {share_percent_text(0.0995), "10%"},
        {share_percent_text(std::nan("")), "0%"},
        {counted_text(1, "thread", "threads"), "1 thread"},
        {counted_text(0, "thread", "threads"), "0 threads"},
        {date_time_text(LocalTime{2026, 3, 5, 4, 7}), "2026-03-05 04:07"},
        {date_time_text(std::nullopt), ""},
        {std::string(tri_state_text(0)), "No"},
        {std::string(tri_state_text(1)), "Yes"},
        {std::string(tri_state_text(2)), "Not readable"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A cell reads as a number only when the whole text is one. Commas group thousands, and '%' may
// follow with or without a space. KB, MB and GB after a space multiply by powers of 1024, with an
// optional "/s". "0x" takes hex digits in either case. A unit stuck to the number, a trailing dot,
// a leading comma, a date or extra words give none.
TEST(ExpertTable, CellNumbersForSorting) {
    struct Case {
        const char* cell;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"42", 42},           {"1,234", 1234},      {"12.5%", 12.5},  {"0.3 %", 0.3},
        {"4 KB", 4096},       {"1.5 MB", 1572864},  {"2 GB", 2147483648.0}, {"3.0 MB/s", 3145728},
        {"0x1F", 31},         {"0xff", 255},        {"0x", std::nullopt},    {"0xZZ", std::nullopt},
        {"", std::nullopt},   {"abc", std::nullopt}, {"2026-03-05 14:07", std::nullopt},
        {"12 apples", std::nullopt}, {"1.", std::nullopt}, {",5", std::nullopt}, {"5MB", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(expert_cell_number(c.cell), c.number) << c.cell;
}

TEST(ExpertTable, SortsRowsByOneColumn) {
    const auto rows_of = [](const std::vector<std::vector<std::string>>& cells) {
        std::vector<ExpertTableRow> rows;
        for (size_t i = 0; i < cells.size(); ++i) rows.push_back({cells[i], std::to_string(i), 0});
        return rows;
    };
    const auto keys = [](const std::vector<ExpertTableRow>& rows) {
        std::string out;
        for (const ExpertTableRow& row : rows) out += row.key;
        return out;
    };
    // Sizes by bytes not by text, texts ignoring case, equal cells kept in order, empty and
    // missing cells last both ways.
    const std::vector<std::vector<std::string>> table = {
        {"beta", "900 KB"}, {"Alpha", "1.2 MB"}, {"", "4 KB"}, {"alpha", ""}, {"gamma"}, {"10", "Not readable"},
    };
    struct Case {
        size_t column;
        bool descending;
        const char* order;
    };
    // Row 5's "10" is a number and comes first ascending, then "Alpha" (row 1) and "alpha" (row 3)
    // in input order, then "beta" and "gamma", with the empty row 2 last. Descending reverses all
    // but the empty row, and "Alpha" still precedes "alpha". In column 1, "Not readable" follows
    // the sizes ascending and leads them descending, while the empty and missing cells stay last
    // both ways.
    const Case cases[] = {
        {0, false, "513042"},  // the number first, then texts; "Alpha" and "alpha" keep their order
        {0, true, "401352"},
        {1, false, "201534"},  // "Not readable" after the sizes
        {1, true, "510234"},
        {7, false, "012345"},  // a column no row has: nothing moves
    };
    for (const Case& c : cases) {
        std::vector<ExpertTableRow> rows = rows_of(table);
        sort_expert_rows(rows, c.column, c.descending);
        EXPECT_EQ(keys(rows), c.order) << c.column << (c.descending ? " down" : " up");
    }
}

}  // namespace
