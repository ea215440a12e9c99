/*
 * Tests the plain-text troubleshooting report built by report_sections and its helpers. A Fixture
 * holds every input, and inputs() assembles a ReportInputs that points into it, with a span ending
 * at noon, a fixed making time and a UTC clock, so the expected text can be compared exactly.
 * Tests fill in snapshots, startup items, log entries, history points and crash records. They then
 * check whole sections cut out with section(), or search for single lines. Separate tests pin the
 * span words, dates, name cells and number texts that the sections are built from.
 */
#include "report/report_text.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/times.h"
#include "history_points.h"

namespace {

// A clock that reads a file time as UTC, so moments are fixed in the tests.
LocalClock utc_clock() {
    LocalClock clock;
    clock.local_time = [](uint64_t file_time) -> std::optional<LocalTime> {
        // A file time of 0 reads as unknown, as with no_clock, so records without a time print
        // without one.
        if (file_time == 0) return std::nullopt;
        const int64_t seconds = file_time_to_unix_seconds(file_time);
        const int64_t days = seconds / 86'400;
        // For noon, 1,678,017,600 seconds is 19,421 days and 43,200 seconds over, which gives
        // 12:00.
        const int64_t rest = seconds % 86'400;
        // Civil date from days since 1970 (Howard Hinnant's algorithm).
        const int64_t z = days + 719'468;
        const int64_t era = z / 146'097;
        const int64_t doe = z - era * 146'097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t day = doy - (153 * mp + 2) / 5 + 1;
        // mp counts months from March, so 10 and 11 are January and February; those months belong
        // to the following year, hence the year is raised by one for months up to 2.
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        return LocalTime{static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day),
                         static_cast<uint32_t>(rest / 3600), static_cast<uint32_t>(rest / 60 % 60)};
    };
    return clock;
}

LocalClock no_clock() {
    LocalClock clock;
    // Every conversion fails; tests use this to show how the report prints a moment that has no
    // local time.
    clock.local_time = [](uint64_t) -> std::optional<LocalTime> { return std::nullopt; };
    return clock;
}

// 2023-03-05 12:00:00 UTC.
constexpr uint64_t noon = 1'678'017'600;

struct Fixture {
    LocalClock clock = utc_clock();
    Snapshot snapshot;
    std::vector<StartupItem> startup;
    std::vector<LogEntry> log;
    LoadedHistory history;
    std::vector<ProblemEvent> problems;
    bool with_snapshot = false;
    std::optional<HardwareInfo> hardware;

    // The returned inputs point at this Fixture's clock, history, snapshot and hardware, so they
    // must not be used after the Fixture is gone; the span ends at noon and starts the given
    // minutes earlier, 30 by default.
    ReportInputs inputs(uint32_t minutes = 30) const {
        ReportInputs in;
        in.clock = &clock;
        in.version = "1.0.0";
        in.span_end = noon;
        in.span_start = noon - uint64_t{minutes} * 60;
        in.span_minutes = minutes;
        in.made_at = LocalTime{2023, 3, 5, 9, 5};
        in.startup_items = startup;
        in.log_entries = log;
        in.history = &history;
        in.problems = problems;
        // The snapshot and hardware sections stay out of the report unless a test turns them on.
        in.snapshot = with_snapshot ? &snapshot : nullptr;
        in.hardware = hardware ? &*hardware : nullptr;
        in.system = OwnSystem::Windows;
        return in;
    }
};

// Each group gets one member process so a test can mark it as not responding through members[0];
// the key is the name.
AppGroup line(std::string name, float cpu, uint64_t memory) {
    AppGroup g;
    g.name = std::move(name);
    g.key = g.name;
    g.cpu_share = cpu;
    g.private_bytes = memory;
    g.members.push_back(ProcessInfo{});
    return g;
}

// The lines of one section, from its heading up to (not including) its empty line.
std::string section(const std::string& text, std::string_view heading) {
    // The heading must be followed by a newline, so text that only begins with the heading on a
    // longer line does not match.
    const size_t start = text.find(std::string(heading) + "\n");
    if (start == std::string::npos) return "(missing)";
    const size_t end = text.find("\n\n", start);
    // The cut keeps the section's last newline and stops before the blank line, so each expected
    // section ends in exactly one newline.
    return text.substr(start, end - start + 1);
}

constexpr uint64_t mb = 1'048'576;

HistoryPoint history_point(uint64_t time, float cpu, uint64_t used, uint64_t total, double disk) {
    HistoryPoint p;
    p.time = time;
    // Every point covers 60 seconds, so averages over these points weigh them equally.
    p.seconds = 60;
    p.cpu = cpu;
    p.memory_used = used;
    p.memory_total = total;
    p.disk = disk;
    return p;
}

AppPoint app_figures(uint32_t app, float cpu, uint64_t memory, double disk = 0, std::optional<float> gpu = {}) {
    return AppPoint{app, cpu, memory, disk, gpu, std::nullopt};
}

ProblemEvent problem(std::string name, uint64_t unix_seconds, ProblemKind kind) {
    // Times are given as Unix seconds and turned into file times the way the report reads them.
    return ProblemEvent{std::move(name), report_file_time(unix_seconds), kind};
}

}  // namespace

TEST(ReportText, EmptyInputsDocument) {
    const Fixture f;
    // With no snapshot, no hardware and no startup items, those sections are absent, while the
    // span, crash and log sections always appear with their empty wording.
    EXPECT_EQ(report_sections(f.inputs()),
              "Varnoke troubleshooting report\n"
              "Made on 5 March 2023 at 09:05, about the last 30 minutes.\n"
              "Made by Varnoke 1.0.0 (Quembyware). Nothing in it was sent anywhere.\n"
              "\n"
              "THE PC OVER THE LAST 30 MINUTES\n"
              "  Varnoke was not recording then. Keep it running, or turn on Start with Windows, and the\n"
              "  next report will say what happened.\n"
              "\n"
              "RECENT CRASHES (Windows' own records, last 7 days)\n"
              "  None recorded.\n"
              "\n"
              "WHAT VARNOKE DID (last day)\n"
              "  Nothing.\n"
              "\n"
              "End of the report.\n");
}

TEST(ReportText, SpanWords) {
    const std::pair<uint32_t, std::string_view> cases[] = {
        {30, "the last 30 minutes"}, {60, "the last hour"},     {90, "the last 90 minutes"},
        {120, "the last 2 hours"},   {1440, "the last day"},    {1500, "the last 25 hours"},
        {2880, "the last 2 days"},   {5, "the last 5 minutes"},
    };
    // Whole hours are worded in hours and whole days in days, with 60 and 1440 as the singular
    // hour and day; 90 minutes is not a whole hour and stays in minutes, while 1500 is 25 whole
    // hours.
    for (const auto& [minutes, words] : cases) EXPECT_EQ(span_words(minutes), words) << minutes;
    Fixture f;
    // The span heading uses the same words in capitals.
    EXPECT_NE(report_sections(f.inputs(120)).find("\nTHE PC OVER THE LAST 2 HOURS\n"), std::string::npos);
}

TEST(ReportText, DatesAndTimes) {
    // Month numbers out of range are clamped, 0 to January and 13 to December.
    EXPECT_EQ(report_date_text(LocalTime{2024, 0, 7, 0, 0}), "7 January 2024");
    EXPECT_EQ(report_date_text(LocalTime{2024, 13, 31, 0, 0}), "31 December 2024");
    EXPECT_EQ(report_time_text(LocalTime{2024, 1, 1, 9, 5}), "09:05");
    EXPECT_EQ(report_file_time(0), unix_epoch_file_time);
    // A second count too large for a file time saturates at the maximum instead of wrapping.
    EXPECT_EQ(report_file_time(UINT64_MAX / 2), UINT64_MAX);
}

TEST(ReportText, NameCells) {
    const std::string forty(40, 'a');
    EXPECT_EQ(name_cell(forty), forty);
    // Cells are 40 characters wide: a longer name keeps 39 and ends in an ellipsis, and a shorter
    // one is padded with spaces.
    EXPECT_EQ(name_cell(forty + "b"), std::string(39, 'a') + "\u2026");
    EXPECT_EQ(name_cell("Zo\u00eb"), "Zo\u00eb" + std::string(37, ' '));
    // Accented letters count once each: 41 of them are cut, 40 kept.
    std::string accented;
    for (int i = 0; i < 41; ++i) accented += "\u00e9";
    // Each é takes two bytes, so 39 letters are 78 bytes, and 80 bytes are exactly 40 letters,
    // which are kept whole.
    EXPECT_EQ(name_cell(accented), accented.substr(0, 39 * 2) + "\u2026");
    EXPECT_EQ(name_cell(accented.substr(0, 80)), accented.substr(0, 80));
    EXPECT_EQ(right_aligned("12.5 MB", 9), "  12.5 MB");
    // Text wider than the width is returned unchanged rather than cut.
    EXPECT_EQ(right_aligned("1234567890 MB", 9), "1234567890 MB");
}

TEST(ReportText, RightNowPhrases) {
    struct Case {
        float cpu;
        uint64_t used;
        uint64_t total;
        std::string_view line;
    };
    // Processor shares map to words in steps, with these cases as examples: 0.05 nearly idle, 0.10
    // lightly used, 0.30 a quarter, 0.50 half, 0.70 most and 0.95 flat out. Memory used of total
    // maps 0.1 to plenty free, 0.5 to comfortably free, 0.7 to getting full and 0.85 to nearly
    // full.
    const Case cases[] = {
        {0.05f, 1, 10, "  The processor is nearly idle, plenty of memory free. 3 processes."},
        {0.10f, 5, 10, "  The processor is lightly used, memory is comfortably free. 3 processes."},
        {0.30f, 7, 10, "  About a quarter of the processor is in use, memory is getting full. 3 processes."},
        {0.50f, 85, 100, "  About half of the processor is in use, memory is nearly full. 3 processes."},
        {0.70f, 0, 10, "  Most of the processor is in use, plenty of memory free. 3 processes."},
        {0.95f, 1, 10, "  The processor is flat out, plenty of memory free. 3 processes."},
        // No memory total: the memory phrase and its comma are left out.
        {0.01f, 5, 0, "  The processor is nearly idle. 3 processes."},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.with_snapshot = true;
        f.snapshot.cpu_busy = c.cpu;
        f.snapshot.mem_used = c.used;
        f.snapshot.mem_total = c.total;
        // The process count comes from the snapshot's own field, not from the length of its app
        // list.
        f.snapshot.process_count = 3;
        const std::string text = report_sections(f.inputs());
        EXPECT_NE(text.find("RIGHT NOW\n" + std::string(c.line) + "\n"), std::string::npos) << c.line;
    }
}

TEST(ReportText, RightNowLists) {
    Fixture f;
    f.with_snapshot = true;
    f.snapshot.mem_total = 100;
    f.snapshot.process_count = 9;
    // Equal shares keep the snapshot's order; equal memory keeps the processor order.
    f.snapshot.apps = {line("Idle one", 0.0005f, 300 * mb),  line("Editor", 0.2f, 50 * mb),
                       line("Browser", 0.3f, 50 * mb),        line("Mail", 0.2f, 10 * mb),
                       line("Chat", 0.2f, 2 * mb),            line("Music", 0.2f, 1 * mb),
                       line("Backup", 0.2f, 0),               line(std::string(60, 'x'), 0.001f, 0)};
    // Mail's second member and Backup's only member get a wait chain; a group with any such member
    // is named as not responding, in snapshot order.
    f.snapshot.apps[3].members.push_back(ProcessInfo{});
    f.snapshot.apps[3].members[1].wait_chain = std::make_shared<WaitChain>();
    f.snapshot.apps[6].members[0].wait_chain = std::make_shared<WaitChain>();
    // Busiest keeps the five largest shares: Browser leads, the equal 20% lines follow in snapshot
    // order, and Backup, the sixth of them, is cut. Idle one at 0.0005 and the long x name at
    // 0.001 rank below. The memory list also keeps five, with Browser ahead of Editor at an equal
    // 50 MB because the processor order breaks the tie; 300 MB prints no decimal, and the smaller
    // sizes print one.
    const std::string text = report_sections(f.inputs());
    EXPECT_EQ(section(text, "RIGHT NOW"),
              "RIGHT NOW\n"
              "  The processor is nearly idle, plenty of memory free. 9 processes.\n"
              "  Busiest:\n"
              "    Browser                                     30%   50.0 MB\n"
              "    Editor                                      20%   50.0 MB\n"
              "    Mail                                        20%   10.0 MB\n"
              "    Chat                                        20%    2.0 MB\n"
              "    Music                                       20%    1.0 MB\n"
              "  Holding the most memory:\n"
              "    Idle one                                    300 MB\n"
              "    Browser                                    50.0 MB\n"
              "    Editor                                     50.0 MB\n"
              "    Mail                                       10.0 MB\n"
              "    Chat                                        2.0 MB\n"
              "  Not responding: Mail, Backup.\n");

    // Nothing reaches 0.001: nothing is busy, and the memory list still shows its lines.
    Fixture idle;
    idle.with_snapshot = true;
    // With the only line at 0.0009 and no memory total, the busiest list collapses onto its
    // heading and the memory phrase is dropped.
    idle.snapshot.apps = {line("Only", 0.0009f, 0)};
    EXPECT_EQ(section(report_sections(idle.inputs()), "RIGHT NOW"),
              "RIGHT NOW\n"
              "  The processor is nearly idle. 0 processes.\n"
              "  Busiest: nothing is busy.\n"
              "  Holding the most memory:\n"
              "    Only                                          0 MB\n");

    // Memory the system did not give (Wine) is not known: such lines are not ranked by it.
    Fixture unread;
    unread.with_snapshot = true;
    unread.snapshot.apps = {line("Shell", 0.2f, 0), line("Mail", 0.0009f, 10 * mb), line("Game", 0.0009f, 0)};
    // An unknown memory prints Not known in the busiest list and keeps the line out of the memory
    // list; Game drops out of both, since it is too idle for one and its memory is unknown for the
    // other.
    unread.snapshot.apps[0].memory_known = false;
    unread.snapshot.apps[2].memory_known = false;
    EXPECT_EQ(section(report_sections(unread.inputs()), "RIGHT NOW"),
              "RIGHT NOW\n"
              "  The processor is nearly idle. 0 processes.\n"
              "  Busiest:\n"
              "    Shell                                       20% Not known\n"
              "  Holding the most memory:\n"
              "    Mail                                       10.0 MB\n");
    // Removing Mail leaves no program with known memory, so the memory heading carries the
    // not-known wording instead of rows.
    unread.snapshot.apps.erase(unread.snapshot.apps.begin() + 1);
    EXPECT_NE(report_sections(unread.inputs()).find("  Holding the most memory: not known for any program.\n"),
              std::string::npos);
}

TEST(ReportText, StartsByItself) {
    Fixture f;
    auto item = [](std::string name, StartupKind kind) {
        StartupItem i;
        i.name = std::move(name);
        i.kind = kind;
        return i;
    };
    f.startup.push_back(item("Example", StartupKind::RunUser));
    f.startup.push_back(item("Zeta.lnk", StartupKind::FolderCommon));
    f.startup.back().on = false;
    f.startup.back().company = "Zeta Ltd";
    f.startup.push_back(item("Updater", StartupKind::Task));
    f.startup.back().at_boot = true;
    f.startup.push_back(item("Sync", StartupKind::Service));
    f.startup.back().delayed = true;
    f.startup.push_back(item("Once", StartupKind::RunOnceMachine));
    f.startup.push_back(item("Spooler", StartupKind::Service));
    f.startup.back().windows_own = true;
    f.startup.push_back(item("Defender", StartupKind::RunMachine));
    f.startup.back().windows_own = true;
    // Windows' own items are counted, not listed. The listed rows come out in a different order
    // from the input, with Once before Updater and Zeta. An item that is off shows Off:, the .lnk
    // ending is dropped and a company follows the name after a comma.
    EXPECT_EQ(section(report_sections(f.inputs()), "STARTS BY ITSELF"),
              "STARTS BY ITSELF\n"
              "  On:  Example (at sign-in, for you)\n"
              "  On:  Once (once, at the next sign-in)\n"
              "  On:  Updater (scheduled task, when Windows starts)\n"
              "  Off: Zeta, Zeta Ltd (startup folder, for everyone)\n"
              "  On:  Sync (service, starts shortly after Windows)\n"
              "  And 2 parts of Windows itself.\n");

    // Only Windows' own: the heading, no rows, and their number.
    Fixture own;
    // Duplicates count separately, so two copies of Spooler and one Defender make 3.
    own.startup = {f.startup[5], f.startup[6], f.startup[5]};
    EXPECT_EQ(section(report_sections(own.inputs()), "STARTS BY ITSELF"),
              "STARTS BY ITSELF\n"
              "  And 3 parts of Windows itself.\n");
}

TEST(ReportText, WhatVarnokeDid) {
    Fixture f;
    const uint64_t end_ft = report_file_time(noon);
    auto entry = [](uint64_t when, std::string text) {
        LogEntry e;
        e.when = when;
        e.text = std::move(text);
        return e;
    };
    // A second too old, exactly a day old, then 45 more within the day.
    f.log.push_back(entry(end_ft - 86'401ULL * 10'000'000, "too old"));
    f.log.push_back(entry(end_ft - 86'400ULL * 10'000'000, "a day ago"));
    // File times count ten million ticks per second, so the steps are one minute apart and the
    // last falls one minute before the end.
    for (int i = 0; i < 45; ++i) f.log.push_back(entry(end_ft - uint64_t(45 - i) * 60 * 10'000'000, fmt::format("step {}", i)));
    const std::string text = section(report_sections(f.inputs()), "WHAT VARNOKE DID (last day)");
    // Entries come newest first, so the first row is step 44 at 11:59.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "WHAT VARNOKE DID (last day)\n"
              "  11:59  step 44\n");
    // The 31 lines are the heading and 30 entries: steps 44 down to 15 (11:30) are kept, and step
    // 14 and everything older are dropped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 31);
    EXPECT_NE(text.find("  11:30  step 15\n"), std::string::npos);
    EXPECT_EQ(text.find("step 14\n"), std::string::npos);

    Fixture day;
    day.log = {f.log[0], f.log[1]};
    // An entry exactly a day old is kept and one a second older is not, so the cut-off includes
    // its boundary.
    EXPECT_EQ(section(report_sections(day.inputs()), "WHAT VARNOKE DID (last day)"),
              "WHAT VARNOKE DID (last day)\n  12:00  a day ago\n");

    // A moment the clock cannot convert keeps its spaces.
    day.clock = no_clock();
    // With no local time the time column is empty, but the two-space indent and the two-space gap
    // after the time remain.
    EXPECT_EQ(section(report_sections(day.inputs()), "WHAT VARNOKE DID (last day)"),
              "WHAT VARNOKE DID (last day)\n    a day ago\n");
}

TEST(ReportText, SectionOrder) {
    Fixture f;
    f.with_snapshot = true;
    StartupItem item;
    item.name = "Example";
    f.startup.push_back(item);
    f.hardware = HardwareInfo{};
    const std::string text = report_sections(f.inputs());
    const std::vector<std::string> order = {"Varnoke troubleshooting report\n", "\nTHE PC OVER ", "\nRIGHT NOW\n",
                                            "\nHARDWARE\n", "\nSTARTS BY ITSELF\n", "\nRECENT CRASHES", "\nWHAT VARNOKE DID",
                                            "\nEnd of the report.\n"};
    // Each search starts one character past the previous find, so the headings must appear in this
    // order; the leading newline on most of them stops a heading from matching inside other text.
    size_t at = 0;
    for (const std::string& heading : order) {
        const size_t found = text.find(heading, at);
        ASSERT_NE(found, std::string::npos) << heading;
        at = found + 1;
    }
    EXPECT_TRUE(text.ends_with("\n\nEnd of the report.\n"));
}

// The report's number texts are the shared ones; these are the values the report relies on.
TEST(ReportText, NumberTexts) {
    // Shares under 0.0005 and negative shares print as 0%; a small share such as 5% keeps one
    // decimal, and a larger one such as 50% has none.
    const std::pair<float, std::string_view> percents[] = {{0.0004f, "0%"}, {0.05f, "5.0%"}, {0.5f, "50%"}, {-0.2f, "0%"}};
    for (const auto& [share, text] : percents) EXPECT_EQ(percent_text(share), text) << share;
    struct Rate {
        double bytes;
        std::string_view disk;
        std::string_view rate;
    };
    const Rate rates[] = {{0, "0 MB/s", "0 KB/s"},
                          {300, "0 MB/s", "0 KB/s"},
                          {2048, "0 MB/s", "2 KB/s"},
                          {1'048'576, "1.0 MB/s", "1.0 MB/s"},
                          {209'715'200, "200 MB/s", "200 MB/s"}};
    // format_mb shows anything under a megabyte as 0 MB/s, while format_kb_mb switches to
    // kilobytes there, so 2,048 bytes is 2 KB/s and 300 bytes still rounds to 0; from one megabyte
    // up both print the same.
    for (const Rate& r : rates) {
        EXPECT_EQ(format_mb(r.bytes), r.disk) << r.bytes;
        EXPECT_EQ(format_kb_mb(r.bytes), r.rate) << r.bytes;
    }
}

TEST(ReportText, HistorySections) {
    Fixture f;
    const std::string long_name(60, 'L');
    for (const char* name : {"Editor", "Browser", long_name.c_str(), "Idle tool"}) f.history.apps.push_back({name, name, {}});
    const uint64_t gib = 1'073'741'824, start = noon - 30 * 60;
    // One second before the span and one after: left out, though they would be the peaks.
    add_history_point(f.history, history_point(start - 1, 1.0f, 16 * gib, 16 * gib, 50 * mb));
    add_history_point(f.history, history_point(start, 0.2f, 4 * gib, 16 * gib, 1 * mb),
                      {.apps = {app_figures(0, 0.4f, 300 * mb, 204'800), app_figures(1, 0.1f, 800 * mb, 400'000),
                                app_figures(2, 0.002f, 10 * mb, 0, 0.3f)}});
    HistoryPoint busy = history_point(start + 600, 0.6f, 8 * gib, 16 * gib, 0);
    busy.gpu = 0.25f;
    busy.net = true;
    busy.net_down = 1'000;
    busy.net_up = 48;
    add_history_point(f.history, busy, {.apps = {app_figures(1, 0.1f, 900 * mb, 400'000)}});
    // As busy again, later: the peak keeps the earlier moment. Idle tool's memory was not read
    // (kept as 0), so it is not ranked by memory.
    add_history_point(f.history, history_point(start + 1'200, 0.6f, 4 * gib, 16 * gib, 0),
                      {.apps = {app_figures(3, 0, 0), app_figures(9, 0.9f, 999 * mb)}});  // 9 is no app
    add_history_point(f.history, history_point(noon + 1, 1.0f, 16 * gib, 16 * gib, 50 * mb));

    // Three points fall in the span. Processor 0.2, 0.6 and 0.6 average 47%, memory 4, 8 and 4 of
    // 16 GiB average 33% with 50% at the top, and disk 1 MB, 0 and 0 average 0.3 MB/s. GPU and
    // network count points without them as zero, so 25% in one point averages 8.3%, and 1,048
    // bytes of network averages under 1 KB/s. The equal 0.6 peaks report the earlier time, 11:40,
    // and the first and last points lie 20 minutes apart.
    const std::string text = report_sections(f.inputs());
    EXPECT_EQ(section(text, "THE PC OVER THE LAST 30 MINUTES"),
              "THE PC OVER THE LAST 30 MINUTES\n"
              "  Processor: 47% on average, 60% at the busiest (11:40).\n"
              "  Memory: 33% in use on average, 50% at the most (11:40), of " + format_bytes(16 * gib) + ".\n"
              "  Disk: 0.3 MB/s on average, 1.0 MB/s at the busiest (11:30).\n"
              "  GPU: 8.3% on average, 25% at the busiest (11:40).\n"
              "  Network: 0 KB/s on average, 1 KB/s at the busiest (11:40).\n"
              "  Varnoke recorded only 20 of those minutes.\n");
    // Programs absent from a point count as zero there: Editor's 0.4 in one of three points
    // averages 13%, Browser's 0.1 in two averages 6.7%, and the long name's 0.002 is too small to
    // list. Memory ranks the most each program held, so Browser shows 900 MB rather than 800. Idle
    // tool's unread 0 and app 9, which has no entry, are left out. Browser's 400,000 bytes in two
    // of three points average 260 KB/s, while Editor's single 204,800 is not listed.
    EXPECT_EQ(section(text, "PROGRAMS THAT USED THE MOST"),
              "PROGRAMS THAT USED THE MOST\n"
              "  By processor (average, busiest):\n"
              "    Editor                                      13%    40%\n"
              "    Browser                                    6.7%    10%\n"
              "  By memory (the most it held):\n"
              "    Browser                                     900 MB\n"
              "    Editor                                      300 MB\n"
              "    " + std::string(39, 'L') + "\u2026   10.0 MB\n"
              "  By disk (average):\n"
              "    Browser                                   260 KB/s\n"
              "  By GPU (busiest):\n"
              "    " + std::string(39, 'L') + "\u2026    30%\n");
    const size_t programs = text.find("PROGRAMS THAT USED THE MOST");
    // The programs section sits between the span summary and the crash records.
    EXPECT_LT(text.find("THE PC OVER"), programs);
    EXPECT_LT(programs, text.find("RECENT CRASHES"));
}

TEST(ReportText, HistoryEdges) {
    const uint64_t start = noon - 30 * 60;
    struct Case {
        const char* what;
        std::vector<std::pair<HistoryPoint, HistoryPointLists>> points;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A point with zero seconds still counts in averages and peaks, so a single such point gives
    // 30% both ways.
    HistoryPoint no_seconds = history_point(start + 60, 0.3f, 1, 4, 0);
    no_seconds.seconds = 0;
    const HistoryPoint quiet = history_point(start, 0, 0, 0, 0);
    const Case cases[] = {
        {"one point of 0 seconds",
         {{no_seconds, {}}},
         {"  Processor: 30% on average, 30% at the busiest (11:31).", "  Memory: 25% in use on average"},
         {"  GPU:", "  Network:"}},
        {"a memory total of 0 reads as 0%", {{quiet, {}}}, {"  Memory: 0% in use on average, 0% at the most (11:30), of 0 MB."}, {}},
        {"27 minutes recorded",
         {{quiet, {}}, {history_point(start + 27 * 60, 0, 0, 0, 0), {}}},
         {"  Varnoke recorded only 27 of those minutes."},
         {}},
        {"under a minute recorded",
         {{quiet, {}}, {history_point(start + 59, 0, 0, 0, 0), {}}},
         {"  Varnoke recorded less than a minute of that time."},
         {"recorded only"}},
        {"28 minutes recorded", {{quiet, {}}, {history_point(start + 28 * 60, 0, 0, 0, 0), {}}}, {}, {"recorded only"}},
        {"present in half the points at 0.4",
         {{quiet, {.apps = {app_figures(0, 0.4f, 0)}}}, {history_point(start + 60, 0, 0, 0, 0), {}}},
         {"    App                                         20%    40%"},
         {}},
        {"nothing busy and no memory read: headings stand, nothing ranked by memory, no disk or GPU lists",
         {{quiet, {.apps = {app_figures(0, 0.0009f, 0, 102'399, 0.049f)}}}},
         {"  By processor (average, busiest):\n  By memory (the most it held): not known for any program.\n\n"},
         {"By disk", "By GPU", "    App"}},
        {"memory under a megabyte is known", {{quiet, {.apps = {app_figures(0, 0, 65'536)}}}},
         {"  By memory (the most it held):\n    App                                         0.1 MB\n"}, {}},
    };
    // Each case starts from a single app, index 0, named App, and lines are searched for anywhere
    // in the report. In these cases the recorded time matches the gap between the first and last
    // points: 27 minutes is reported, 28 of a 30-minute span is not, and under 60 seconds is
    // worded as less than a minute. A processor share of 0.0009, 102,399 disk bytes and a GPU
    // figure of 0.049 produce no rows, while 65,536 bytes of memory count as known and show as 0.1
    // MB.
    for (const Case& c : cases) {
        Fixture f;
        f.history.apps.push_back({"app", "App", {}});
        for (const auto& [point, lists] : c.points) add_history_point(f.history, point, lists);
        const std::string text = report_sections(f.inputs());
        for (const std::string& line : c.present) EXPECT_NE(text.find(line), std::string::npos) << c.what << "\n" << text;
        for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << c.what << "\n" << text;
    }
}

TEST(ReportText, CrashRecords) {
    Fixture f;
    f.problems = {problem("editor.exe", noon - 60, ProblemKind::AppCrashed),
                  problem("game.exe", noon - 120, ProblemKind::AppHung),
                  problem("", noon - 180, ProblemKind::StopError),
                  problem("", noon - 240, ProblemKind::LostPower),
                  ProblemEvent{"nowhen.exe", 0, ProblemKind::AppCrashed}};  // no time: an empty date
    // Forty older crashes push the list past its limit.
    for (int i = 0; i < 40; ++i) f.problems.push_back(problem("old.exe", noon - 86'400, ProblemKind::AppCrashed));
    const std::string crashes = section(report_sections(f.inputs()), "RECENT CRASHES (Windows' own records, last 7 days)");
    // Records come newest first with date and time; the system kinds use fixed wording without a
    // name, and a record with time 0 keeps its indent and gap around an empty date.
    EXPECT_EQ(crashes.substr(0, crashes.find("  4 March")),
              "RECENT CRASHES (Windows' own records, last 7 days)\n"
              "  5 March 2023 11:59  editor.exe stopped working.\n"
              "  5 March 2023 11:58  game.exe stopped responding and was closed.\n"
              "  5 March 2023 11:57  Windows stopped with an error screen.\n"
              "  5 March 2023 11:56  Windows restarted without shutting down first.\n"
              "    nowhen.exe stopped working.\n");
    // The newest 25 only.
    EXPECT_EQ(std::count(crashes.begin(), crashes.end(), '\n'), 26);

    // A log Windows refused is not "None recorded".
    Fixture refused;
    const Error failure{"Windows refused the query of its System log.", 15001};
    ReportInputs in = refused.inputs();
    // A read failure replaces the list with its message and error number, rather than saying None
    // recorded.
    in.problems_failure = &failure;
    EXPECT_EQ(section(report_sections(in), "RECENT CRASHES (Windows' own records, last 7 days)"),
              "RECENT CRASHES (Windows' own records, last 7 days)\n"
              "  Not all were read: Windows refused the query of its System log. (error 15001)\n");

    // A system without such records (Linux) says so, not "None recorded".
    Fixture no_records;
    ReportInputs without = no_records.inputs();
    // Absent records also drop Windows' own records from the heading.
    without.problems_absent = true;
    EXPECT_EQ(section(report_sections(without), "RECENT CRASHES (last 7 days)"),
              "RECENT CRASHES (last 7 days)\n  This system keeps no crash records that Varnoke reads.\n");
}

// On Linux the report names no way of starting Varnoke that it lacks, and lists no startup
// entries where the system has no list of them.
TEST(ReportText, LinuxSaysWhatItHas) {
    Fixture f;
    ReportInputs in = f.inputs();
    in.system = OwnSystem::Linux;
    // On Linux the recording hint leaves out the start-with-Windows advice and the text rewraps.
    // With no startup lists the startup section still appears, holding its own message instead of
    // being left out as it is for an empty list.
    in.startup_lists_present = false;
    in.startup_items = {};
    const std::string text = report_sections(in);
    EXPECT_EQ(section(text, "THE PC OVER THE LAST 30 MINUTES"),
              "THE PC OVER THE LAST 30 MINUTES\n"
              "  Varnoke was not recording then. Keep it running, and the next report will say what\n"
              "  happened.\n");
    EXPECT_EQ(section(text, "STARTS BY ITSELF"),
              "STARTS BY ITSELF\n  This system has no startup list that Varnoke reads.\n");
}

TEST(ReportText, HardwareSection) {
    Fixture f;
    // Without hardware the section is absent; an empty HardwareInfo gives the heading alone.
    EXPECT_EQ(report_sections(f.inputs()).find("HARDWARE"), std::string::npos);

    f.hardware = HardwareInfo{};
    EXPECT_EQ(section(report_sections(f.inputs()), "HARDWARE"), "HARDWARE\n");

    HardwareInfo info;
    ProcessorInfo processor;
    processor.name = "Quemby\r\nX1";
    processor.performance_cores = 4;
    info.processor = processor;
    info.total_memory = 8 * 1024 * mb;
    f.hardware = info;
    const std::string text = section(report_sections(f.inputs()), "HARDWARE");
    // Carriage returns are stripped from the processor name, so its CRLF becomes a plain line
    // break inside the Processor line; the summary takes the core count from performance_cores and
    // the memory size from total_memory.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.starts_with("HARDWARE\n  This PC has a 4-core processor and 8 GB of memory.\n  Processor: Quemby\nX1"))
        << text;
    EXPECT_NE(text.find("\n  Memory: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n    Cores: "), std::string::npos) << text;
}
