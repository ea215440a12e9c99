/*
 * Checks the Windows part builders. time_span_text words the uptime; windows_name_text and
 * windows_build_text give the name and version lines. windows_part assembles these with the
 * install and start times into a PartSection. All tests share one fixed clock and current file
 * time, so the date rows are predictable. Rows are looked up by label, so a row that is left out
 * can be tested.
 */
#include "hardware/windows_part.h"

#include <gtest/gtest.h>

#include "fixed_zone.h"

namespace {

// The current file time is noon on the clock's day, so a start two hours earlier falls on the same
// day.
const LocalClock clock = utc_clock({2026, 3, 10});
const uint64_t now_ft = unix_seconds_to_file_time(static_cast<int64_t>(utc(2026, 3, 10, 12, 0)));

// Returns the row with this label, or null when the section left it out.
const PartRow* row_of(const PartSection& section, std::string_view label) {
    for (const PartRow& row : section.rows)
        if (row.label == label) return &row;
    return nullptr;
}

TEST(WindowsPart, TimeSpanText) {
    // Minutes are floored. Once a day is reached only days and hours remain, so 90,060,000 ms
    // still reads 1 day and 1 hour.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "Less than a minute"},
        {59'999, "Less than a minute"},
        {60'000, "1 minute"},
        {120'000, "2 minutes"},
        {3'600'000, "1 hour"},
        {3'660'000, "1 hour and 1 minute"},
        {7'320'000, "2 hours and 2 minutes"},
        {86'399'999, "23 hours and 59 minutes"},
        {86'400'000, "1 day"},
        {90'000'000, "1 day and 1 hour"},
        {90'060'000, "1 day and 1 hour"},
        {172'800'000, "2 days"},
        {183'600'000, "2 days and 3 hours"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(time_span_text(ms), text) << ms;
}

TEST(WindowsPart, NameAndBuildLines) {
    struct Case {
        std::string product;
        std::string version;
        uint32_t build, revision;
        const char* name;
        const char* build_text;
    };
    // A build of 22000 or above renames Windows 10 to 11 but leaves server names alone. Text is
    // trimmed, a revision of 0 is omitted, a build of 0 leaves only the version, and blank facts
    // give the bare platform name.
    const Case cases[] = {
        {"Windows 10 Home", "", 19045, 0, "Windows 10 Home", "Build 19045"},
        {"Windows 10 Home", "", 22000, 0, "Windows 11 Home", "Build 22000"},
        {"  Windows 10 Pro ", " 23H2 ", 22631, 4169, "Windows 11 Pro", "23H2, build 22631.4169"},
        {"Windows 10", "23H2", 0, 7, "Windows 10", "23H2"},
        {"Windows Server 2022", "", 22000, 0, "Windows Server 2022", "Build 22000"},
        {"   ", "", 0, 0, "Windows", ""},
    };
    for (const Case& c : cases) {
        WindowsFacts f;
        f.product_name = c.product;
        f.display_version = c.version;
        f.build = c.build;
        f.update_revision = c.revision;
        EXPECT_EQ(windows_name_text(f), c.name) << c.product;
        EXPECT_EQ(windows_build_text(f), c.build_text) << c.product;
    }
}

TEST(WindowsPart, RowsInOrder) {
    WindowsFacts f;
    f.product_name = "Windows 10 Pro";
    f.display_version = "23H2";
    f.build = 22631;
    f.install_time = utc(2024, 1, 5, 9, 0);
    f.uptime_ms = 2 * 3'600'000;
    f.fast_startup = FastStartup::Off;
    // Two hours of uptime at noon puts the last start at 10:00 the same day.
    const PartSection part = windows_part(f, now_ft, clock);
    EXPECT_EQ(part.title, "Windows");
    EXPECT_EQ(part.subtitle, "Windows 11 Pro");
    const std::vector<PartRow> expected = {
        {"Version", "23H2, build 22631",
         "The first part names the yearly version. The monthly updates raise the number after the point.", 0},
        {"Installed", "5 January 2024", "When this version was put on. A yearly update counts as putting it on again.", 0},
        {"Up for", "2 hours", "A restart now and then finishes updates and clears out what programs left behind.", 0},
        {"Last start", "Today at 10:00", "", 0},
        {"Fast startup", "Off", "Each shut down ends Windows fully.", 0},
    };
    EXPECT_EQ(part.rows, expected);
}

TEST(WindowsPart, UptimeToneAndNote) {
    const std::string fast_note =
        "Fast startup is on: shutting down saves Windows' state, so this count carries on. Restart starts it afresh.";
    const std::string restart = "A restart now and then finishes updates and clears out what programs left behind.";
    struct Case {
        uint64_t uptime;
        FastStartup fast;
        int32_t tone;
        std::string note;
    };
    // 1,209,600,000 ms is 14 days: below it the tone is 0, at it 2. The fast-startup note replaces
    // the restart note only when fast startup is on and the limit is not reached.
    const Case cases[] = {
        {1'209'599'999, FastStartup::On, 0, fast_note},
        {1'209'599'999, FastStartup::Unknown, 0, restart},
        {1'209'600'000, FastStartup::On, 2, restart},
        {1'209'600'000, FastStartup::Off, 2, restart},
    };
    for (const Case& c : cases) {
        WindowsFacts f;
        f.uptime_ms = c.uptime;
        f.fast_startup = c.fast;
        const PartSection part = windows_part(f, now_ft, clock);
        const PartRow* up = row_of(part, "Up for");
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->tone, c.tone) << c.uptime;
        EXPECT_EQ(up->note, c.note) << c.uptime;
    }
}

TEST(WindowsPart, MissingOrOutOfRangeFactsLeaveRowsOut) {
    // Default facts yield no rows at all.
    EXPECT_TRUE(windows_part(WindowsFacts{}, now_ft, clock).rows.empty());

    WindowsFacts f;
    f.install_time = std::numeric_limits<uint64_t>::max() / 1'000;  // overflows a file time
    f.uptime_ms = std::numeric_limits<uint64_t>::max();            // started before any file time
    // Out-of-range times drop both date rows but keep the uptime row.
    const PartSection part = windows_part(f, now_ft, clock);
    EXPECT_EQ(row_of(part, "Installed"), nullptr);
    EXPECT_EQ(row_of(part, "Last start"), nullptr);
    EXPECT_NE(row_of(part, "Up for"), nullptr);

    LocalClock refusing = clock;
    // A clock that converts no time also drops both date rows.
    refusing.local_time = [](uint64_t) { return std::optional<LocalTime>{}; };
    f = WindowsFacts{};
    f.install_time = 1'700'000'000;
    f.uptime_ms = 60'000;
    const PartSection refused = windows_part(f, now_ft, refusing);
    EXPECT_EQ(row_of(refused, "Installed"), nullptr);
    EXPECT_EQ(row_of(refused, "Last start"), nullptr);
    EXPECT_EQ(row_of(part, "Fast startup"), nullptr);
}

}  // namespace
