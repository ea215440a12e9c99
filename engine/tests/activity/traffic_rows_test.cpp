/*
 * Checks build_traffic_rows and its helpers, which turn a snapshot, connection table, trace totals
 * and Windows count into the list rows of the traffic page's three tabs. Each test fills a
 * TrafficPageInput with pointers to local data, sets the tab, a picked key and a trace state, then
 * compares row names, figures and idle flags. The remaining tests cover app names taken from
 * Windows' count ids, word splitting, which addresses to look up, the order of entries, chart
 * levels and matching texts to known files.
 */
#include "activity/traffic_rows.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_cards.h"

namespace {

// Gives the group the io rate and puts the write rate on its first member only.
AppGroup io_line(std::string key, std::string name, std::vector<uint32_t> pids, double io = 0, double writing = 0) {
    AppGroup g;
    g.key = std::move(key);
    g.name = std::move(name);
    for (const uint32_t pid : pids) {
        ProcessInfo m;
        m.pid = pid;
        m.write_bytes_per_sec = pids.front() == pid ? writing : 0;
        g.members.push_back(m);
    }
    g.io_bytes_per_sec = io;
    return g;
}

std::vector<std::string> names(const std::vector<TrafficListRow>& rows) {
    std::vector<std::string> out;
    for (const TrafficListRow& r : rows) out.push_back(r.row.name);
    return out;
}

// Listening rows get no remote address, so they count as open ports, not places.
ConnectionRow tcp(uint32_t pid, IpAddress ip, uint16_t port, ConnState state = ConnState::Open) {
    ConnectionRow r;
    r.pid = pid;
    r.state = state;
    if (state != ConnState::Listening) r.remote = SocketAddress{ip, port};
    return r;
}

// A single card naming known.exe, built once and shared by the counted-name tests.
const CardLibrary& cards() {
    static const CardLibrary library = test_card_library(R"([[card]]
exe = ["known.exe"]
name = "Known Program"
what = "Does known things."
end = "never"
)");
    return library;
}

}  // namespace

TEST(TrafficRows, DisksTabOrderAndFigures) {
    Snapshot snapshot;
    // Alpha and beta tie at 2000 B/s and sort by name ignoring case. The group with no members is
    // left out despite its rate, and Quiet is listed under its subtitle.
    snapshot.apps = {io_line("b", "beta", {1}, 2000), io_line("a", "Alpha", {2}, 2000), io_line("q", "Quiet", {3}, 0),
                     io_line("w", "Writer", {4}, 100, 5000), io_line("e", "empty", {}, 9e9)};
    snapshot.apps[2].subtitle = "aaa helper";
    TrafficPageInput input;
    input.snapshot = &snapshot;
    std::vector<TrafficListRow> rows = build_traffic_rows(input);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Alpha", "beta", "Writer", "aaa helper"}));
    EXPECT_EQ(rows[2].row.figure_a, "0 KB/s");  // writing beyond the total reads as nothing read
    EXPECT_TRUE(rows[2].row.a_idle);
    EXPECT_EQ(rows[2].row.figure_b, "5 KB/s");
    EXPECT_FALSE(rows[2].row.b_idle);
    // 2000 B/s shows as 2 KB/s; the search key is the name lower-cased, and initial is its first
    // letter in capitals.
    EXPECT_EQ(rows[0].row.figure_a, "2 KB/s");
    EXPECT_EQ(rows[0].search_key, "alpha");
    EXPECT_EQ(rows[0].row.initial, "A");
    EXPECT_EQ(rows[0].row.key, "a");
    for (const auto& r : rows) EXPECT_FALSE(r.row.picked);

    // A picked key that matches no group changes nothing.
    input.picked_key = "nobody";
    EXPECT_EQ(build_traffic_rows(input), rows);

    // A rate under 512 B/s is idle: Y at 512 sorts first and is active, while X at 511 is idle.
    snapshot.apps = {io_line("x", "X", {1}, 511), io_line("y", "Y", {2}, 512)};
    rows = build_traffic_rows(input);
    EXPECT_FALSE(rows[0].row.a_idle);
    EXPECT_TRUE(rows[1].row.a_idle);
}

TEST(TrafficRows, PickedLineWithItsFiles) {
    Snapshot snapshot;
    snapshot.apps = {io_line("busy", "Busy", {1}, 1e6), io_line("quiet", "Quiet", {2, 3}, 0)};
    TraceCounts totals;
    // Forty files of pid 2 each read 1000 to 1039 bytes; pid 3 wrote 5000 bytes to a file with no
    // name.
    for (int i = 0; i < 40; ++i)
        totals.files[2][std::make_shared<const std::string>("\\Device\\V1\\dir\\f" + std::to_string(100 + i))] = {
            static_cast<uint64_t>(1000 + i), 0};
    totals.files[3][std::make_shared<const std::string>("")] = {0, 5000};
    // The device prefix maps to C:, so file details show drive paths.
    const std::vector<DriveDevice> drives = {{"\\Device\\V1", "C:"}};
    TrafficPageInput input;
    input.snapshot = &snapshot;
    input.picked_key = "quiet";
    input.trace_state = 2;
    input.watch_since = "14:02";
    input.trace_totals = &totals;
    input.drive_map = &drives;
    const std::vector<TrafficListRow> rows = build_traffic_rows(input);
    // The picked line, the note, 40 file rows, one row for the rest, then the other app. The
    // nameless file (5000 bytes) leads, f139 follows, and only f100, the smallest, falls into the
    // "more" row.
    ASSERT_EQ(rows.size(), 1 + 1 + 40 + 1 + 1u);
    EXPECT_EQ(rows[0].row.name, "Quiet");
    EXPECT_TRUE(rows[0].row.picked);
    EXPECT_EQ(rows[1].row.name, "Watching its files since 14:02. What it read and wrote since then:");
    EXPECT_EQ(rows[1].row.kind, static_cast<int32_t>(TrafficRowKind::Note));
    EXPECT_EQ(rows[2].row.name, "Files it opened before Varnoke started watching");
    EXPECT_EQ(rows[2].row.figure_a, "0 bytes");
    EXPECT_EQ(rows[2].row.figure_b, "4 KB");
    EXPECT_TRUE(rows[2].row.a_idle);
    EXPECT_EQ(rows[3].row.name, "f139");
    EXPECT_EQ(rows[3].row.detail, "C:\\dir");
    EXPECT_EQ(rows[3].row.key, "quiet");
    // File rows carry the app's key and no search key of their own.
    EXPECT_EQ(rows[3].search_key, "");
    EXPECT_EQ(rows[42].row.name, "And 1 more files.");
    EXPECT_EQ(rows[43].row.name, "Busy");

    const std::pair<int32_t, std::vector<std::string>> states[] = {
        {3, {"Quiet", "Busy"}},
        {0, {"Quiet",
             "Windows shows which files an app reads and writes only to administrators. Varnoke is running without "
             "administrator rights.",
             "Busy"}},
        {1, {"Quiet", "Windows would not start watching which files an app reads and writes (error 1450).", "Busy"}},
    };
    // Trace state 3 adds no note, 0 adds the no-rights note, and 1 adds the error with the code
    // from trace_error.
    input.trace_error = {TraceErrorKind::Failed, 1450};
    for (const auto& [state, expected] : states) {
        input.trace_state = state;
        EXPECT_EQ(names(build_traffic_rows(input)), expected) << state;
    }
    // With the state still 2 and no totals, the note says nothing has been read or written yet.
    totals = {};
    input.trace_state = 2;
    EXPECT_EQ(build_traffic_rows(input)[1].row.name, "Watching its files since 14:02. Nothing read or written yet.");
}

TEST(TrafficRows, LineRowIcon) {
    AppGroup g = io_line("k", "Name", {1});
    g.image_path = "C:\\Apps\\Name.EXE";
    const IconLookup cache = [](std::string_view path) { return path == "c:\\apps\\name.exe"; };
    // The lookup gets the image path lower-cased, and the icon URL is built from that form.
    TrafficListRow r = traffic_line_row(g, true, cache);
    EXPECT_EQ(r.row.icon, "image://icons/c:\\apps\\name.exe");
    EXPECT_TRUE(r.row.has_icon);
    EXPECT_TRUE(r.row.picked);
    // With no cached icon, the icon is empty and has_icon is false.
    r = traffic_line_row(g, false, [](std::string_view) { return false; });
    EXPECT_EQ(r.row.icon, "");
    EXPECT_FALSE(r.row.has_icon);
}

TEST(TrafficRows, ConnectionsTab) {
    Snapshot snapshot;
    snapshot.apps = {io_line("talker", "Talker", {1}), io_line("idle", "Idle", {2}), io_line("mover", "Mover", {3}),
                     io_line("same", "Same rate", {4}), io_line("picked", "Picked", {5})};
    ConnectionTable connections = {tcp(1, IpAddress::v4(8, 8, 8, 8), 443), tcp(1, IpAddress::v4(8, 8, 4, 4), 443),
                                   tcp(4, IpAddress::v4(1, 1, 1, 1), 80)};
    PidRates rates = {{3, {1000, 0}}, {4, {1000, 0}}};
    TrafficPageInput input;
    input.snapshot = &snapshot;
    input.connections = &connections;
    input.live_rates = &rates;
    input.trace_state = 2;
    input.tab = 1;
    std::vector<TrafficListRow> rows = build_traffic_rows(input);
    // Same rate and Mover both move 1000 B/s, and Same rate, with one connection, comes first;
    // Talker has only connections. Idle and Picked, with neither rates nor connections and not
    // picked, are left out.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Same rate", "Mover", "Talker"}));
    // figure_c counts open connections and figure_a shows the live rate.
    EXPECT_EQ(rows[1].row.figure_c, "0");
    EXPECT_TRUE(rows[1].row.c_idle);
    EXPECT_EQ(rows[1].row.figure_a, "1 KB/s");
    EXPECT_EQ(rows[2].row.figure_c, "2");
    EXPECT_TRUE(rows[2].row.a_idle);

    // With trace state 0, the rate column is blank rather than idle.
    input.trace_state = 0;
    rows = build_traffic_rows(input);
    EXPECT_EQ(rows[0].row.figure_a, "");
    EXPECT_FALSE(rows[0].row.a_idle);

    // The picked line with no connections and no traffic still comes first.
    WindowsTrafficCount count;
    count.this_month = {{"Publisher.Picked_abc", 2048, 1024}, {"\\Device\\V1\\Other\\x.exe", 9, 9}};
    auto facts = std::make_shared<ProcessFacts>();
    // The picked group's image lies under WindowsApps, and its package folder
    // Publisher.Picked_1.0_x64__abc matches the counted id Publisher.Picked_abc.
    facts->image_path = "C:\\Program Files\\WindowsApps\\Publisher.Picked_1.0_x64__abc\\p.exe";
    snapshot.apps[4].members[0].facts = facts;
    input.windows_count = &count;
    input.picked_key = "picked";
    rows = build_traffic_rows(input);
    // Once picked, the group leads even with no traffic, followed by its notes; 2048 and 1024
    // bytes both show as 0 MB.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Picked", "It has no connections open.",
                                                     "Windows counted 0 MB down, 0 MB up for it in the past 30 days.",
                                                     "Same rate", "Mover", "Talker"}));
}

TEST(TrafficRows, PlacesOfThePickedLine) {
    Snapshot snapshot;
    snapshot.apps = {io_line("web", "Web", {1, 2})};
    ConnectionTable connections;
    for (uint8_t i = 0; i < 31; ++i) connections.push_back(tcp(1, IpAddress::v4(93, 0, 0, i), 443));
    connections.push_back(tcp(2, IpAddress::v4(93, 0, 0, 0), 443));
    connections.push_back(tcp(2, {}, 0, ConnState::Listening));
    TraceCounts totals;
    totals.network[2].endpoints[{IpAddress::v4(93, 0, 0, 0), 443}] = {100, 2048};
    HostNames names_found = {{IpAddress::v4(93, 0, 0, 0), "example.com"}};
    TrafficPageInput input;
    input.snapshot = &snapshot;
    input.connections = &connections;
    input.trace_totals = &totals;
    input.remote_names = &names_found;
    input.picked_key = "web";
    input.trace_state = 2;
    input.tab = 1;
    std::vector<TrafficListRow> rows = build_traffic_rows(input);
    // The picked line, 30 places, a "more" row, the listening row and the footnote on what the
    // figures mean.
    ASSERT_EQ(rows.size(), 1 + 30 + 3u);
    EXPECT_EQ(rows[1].row.name, "example.com");
    // A named place shows the host name, with scope, address and service in its detail; figure_c
    // counts both pids' connections to it.
    EXPECT_EQ(rows[1].row.detail, "The internet, 93.0.0.0, secure web");
    EXPECT_EQ(rows[1].row.figure_a, "2 KB");
    EXPECT_EQ(rows[1].row.figure_b, "100 bytes");
    EXPECT_EQ(rows[1].row.figure_c, "2");
    // An unnamed place shows its address and service as its name, with the scope as detail.
    EXPECT_EQ(rows[2].row.name, "93.0.0.1, secure web");
    EXPECT_EQ(rows[2].row.detail, "The internet");
    EXPECT_TRUE(rows[2].row.a_idle);
    EXPECT_EQ(rows[31].row.name, "And 1 more places.");
    EXPECT_EQ(rows[32].row.name, "It waits for others to connect to it on 1 port.");
    EXPECT_EQ(rows[33].row.name, "Down and up are what it received and sent since this page opened.");

    connections.push_back(tcp(1, {}, 0, ConnState::Listening));
    // Trace state 3 blanks the traced figures, even for the place that has totals.
    input.trace_state = 3;
    rows = build_traffic_rows(input);
    EXPECT_EQ(rows[2].row.figure_a, "");
    EXPECT_TRUE(rows[1].row.a_idle);  // nothing traced while the trace is off
    // A second listening row raises the count to 2 ports.
    EXPECT_EQ(rows.back().row.name, "It waits for others to connect to it on 2 ports.");
}

TEST(TrafficRows, AddressesToLookUp) {
    ConnectionTable connections;
    for (uint8_t i = 0; i < 25; ++i) connections.push_back(tcp(1, IpAddress::v4(20, 0, 0, i), 443));
    connections.push_back(tcp(1, IpAddress::v4(192, 168, 1, 1), 443));
    connections.push_back(tcp(1, IpAddress::v4(127, 0, 0, 1), 443));
    const std::vector<uint32_t> pids = {1};
    HostNames known = {{IpAddress::v4(20, 0, 0, 0), "a"}};
    const std::vector<IpAddress> asked = addresses_to_look_up(connections, pids, known);
    ASSERT_EQ(asked.size(), 20u);
    EXPECT_EQ(asked.front(), IpAddress::v4(20, 0, 0, 1));
    EXPECT_EQ(asked.back(), IpAddress::v4(20, 0, 0, 20));

    Snapshot snapshot;
    snapshot.apps = {io_line("k", "K", {1})};
    // A lookup is needed only with a snapshot and a picked app.
    EXPECT_FALSE(selected_app_needs_lookup(nullptr, "k", connections, known));
    EXPECT_FALSE(selected_app_needs_lookup(&snapshot, std::nullopt, connections, known));
    EXPECT_TRUE(selected_app_needs_lookup(&snapshot, "k", connections, known));
    for (uint8_t i = 0; i < 25; ++i) known[IpAddress::v4(20, 0, 0, i)] = "n";
    EXPECT_FALSE(selected_app_needs_lookup(&snapshot, "k", connections, known));
}

TEST(TrafficRows, CountedAppNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"   ", "Not attributed to an app"},
        {"SYSTEM", "Windows"},
        {"system", "Windows"},
        {"System\\SMB", "File sharing"},
        {"system\\Dnscache", "Windows (Dnscache)"},
        {"system\\", "Windows ()"},
        {"\\Device\\V1\\Apps\\foo.exe", "foo"},
        {"\\Device\\V1\\Apps\\Foo.Exe", "Foo.Exe"},
        {"\\Device\\V1\\Apps\\FOO.EXE", "FOO"},
        {"\\Device\\V1\\Apps\\.exe", ""},
        {"\\Device\\V1\\Apps\\known.exe", "Known Program"},
        {"Microsoft.WindowsStore_8wekyb3d8bbwe", "Windows Store"},
        {"Publisher.WhatsAppDesktop_x", "WhatsApp Desktop"},
        {"Foo._bar", "Foo._bar"},
        {" Apple.iCloud_x ", "iCloud"},
        {"Plain", "Plain"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(counted_app_name(id, cards()), name) << id;

    // split_words breaks before a capital that follows a lower-case letter and before the last
    // capital of a leading run. A digit causes no break, and accented capitals count as capitals.
    const std::pair<const char*, const char*> words[] = {
        {"WhatsAppDesktop", "Whats App Desktop"}, {"XMLViewer", "XML Viewer"}, {"iCloud", "i Cloud"},
        {"Win32App", "Win32App"}, {"ÉcoleÉté", "École Été"}, {"", ""}, {"A", "A"},
    };
    for (const auto& [text, split] : words) EXPECT_EQ(split_words(text), split) << text;
}

TEST(TrafficRows, WindowsCountTab) {
    WindowsTrafficCount count;
    count.this_month = {{"\\Device\\V1\\A\\tool.exe", 3000000, 0},
                        {"\\Device\\V1\\B\\Tool.exe", 1000, 0},
                        {"SYSTEM", 0, 0},
                        {"Publisher.Once_x", 10, 0}};
    count.today = {{"system", 5, 5}};
    // This week's id differs from tool.exe's only in case, and it joins that row.
    count.this_week = {{"\\device\\v1\\a\\TOOL.exe", 7, 0}};
    const std::vector<DriveDevice> drives = {{"\\Device\\V1", "C:"}};
    TrafficPageInput input;
    input.tab = 2;
    // Without a count there are no rows.
    EXPECT_TRUE(build_traffic_rows(input).empty());
    input.windows_count = &count;
    input.drive_map = &drives;
    input.cards = &cards();
    // The lookup gets the drive path lower-cased, after the device prefix is mapped to C:.
    input.icons = [](std::string_view path) { return path == "c:\\a\\tool.exe"; };
    const std::vector<TrafficListRow> rows = build_traffic_rows(input);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].row.name, "tool");
    EXPECT_EQ(rows[0].row.detail, "C:\\A");
    EXPECT_EQ(rows[0].row.icon, "image://icons/c:\\a\\tool.exe");
    // figure_a is today, figure_b this week and figure_c this month; 3000000 bytes shows as 2.9
    // MB.
    EXPECT_EQ(rows[0].row.figure_a, "0 MB");
    EXPECT_TRUE(rows[0].row.a_idle);
    EXPECT_EQ(rows[0].row.figure_b, "0 MB");
    EXPECT_FALSE(rows[0].row.b_idle);
    EXPECT_EQ(rows[0].row.figure_c, "2.9 MB");
    EXPECT_EQ(rows[0].row.key, "\\Device\\V1\\A\\tool.exe");
    EXPECT_EQ(rows[0].row.kind, static_cast<int32_t>(TrafficRowKind::CountedApp));
    EXPECT_EQ(rows[1].row.name, "Tool");
    EXPECT_EQ(rows[1].row.detail, "C:\\B");
    EXPECT_FALSE(rows[1].row.has_icon);
    EXPECT_EQ(rows[2].row.name, "Windows");
    EXPECT_FALSE(rows[2].row.a_idle);
    EXPECT_TRUE(rows[2].row.c_idle);
    EXPECT_EQ(rows[3].row.detail, "");
    EXPECT_EQ(rows[3].search_key, "once");

    // Rows stop at 100.
    count.this_month.assign(150, {"x", 1, 1});
    EXPECT_EQ(build_traffic_rows(input).size(), 100u);
}

TEST(TrafficRows, EntriesAndChartLevels) {
    std::vector<TrafficEntry> entries(3);
    entries[0].rows = {{}, {}};
    entries[0].rows[0].row.name = "first";
    entries[1].picked = true;
    entries[1].rows.resize(1);
    entries[1].rows[0].row.name = "picked";
    entries[2].rows.resize(1);
    entries[2].rows[0].row.name = "last";
    // The picked entry's rows come first; the other entries follow in order with all their rows,
    // blank ones too.
    EXPECT_EQ(names(order_traffic_entries(entries)), (std::vector<std::string>{"picked", "first", "", "last"}));

    // A history that is all zero stays at 0.
    EXPECT_EQ(chart_levels(std::vector<double>(60, 0.0), 10485760), std::vector<float>(60, 0.0f));
    const std::vector<double> history = {20971520, 10485760, std::nan(""), -5};
    // NaN and negative values map to 0.
    EXPECT_EQ(chart_levels(history, 10485760), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(chart_levels(std::vector<double>{0.5}, 0), (std::vector<float>{0.5f}));
}

TEST(TrafficRows, NextMatchingFile) {
    const std::vector<std::string> paths = {
        "c:\\program files\\windowsapps\\contoso.notes_2.1.0.0_x64__8wekyb3d8bbwe\\notes.exe",
        "c:\\tools\\player.exe",
    };
    const std::vector<DriveDevice> drives = {{"\\Device\\HarddiskVolume3", "C:"}};
    struct Case {
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"\\Device\\HarddiskVolume3\\Tools\\Player.exe", true},  // device path, any case
        {"C:\\TOOLS\\PLAYER.EXE", true},                         // already a drive path
        {"\\Device\\HarddiskVolume3\\Tools\\Other.exe", false},
        {"\\Device\\HarddiskVolume9\\Tools\\Player.exe", false},  // unknown volume
        {"Contoso.Notes_8wekyb3d8bbwe", true},                    // package family name
        {"Contoso.Notes_otherpublisher", false},
        {"Contoso_8wekyb3d8bbwe", false},  // the name must end at a "_" after a backslash
        {"Contoso.Notes", false},          // no "_"
        {"_8wekyb3d8bbwe", false},
        {"Contoso.Notes_", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> one = {c.text};
        // Each text is tried on its own, from index 0.
        EXPECT_EQ(next_matching_file(one, 0, paths, drives).has_value(), c.matches) << c.text;
    }
    // The walk resumes after a match and ends when none is left.
    const std::vector<std::string_view> texts = {"x", "C:\\tools\\player.exe", "y", "Contoso.Notes_8wekyb3d8bbwe"};
    // Gives the index of the first matching text at or after the start index; a start past the end
    // gives nullopt.
    EXPECT_EQ(next_matching_file(texts, 0, paths, drives), 1u);
    EXPECT_EQ(next_matching_file(texts, 2, paths, drives), 3u);
    EXPECT_EQ(next_matching_file(texts, 4, paths, drives), std::nullopt);
    EXPECT_EQ(next_matching_file(texts, 9, paths, drives), std::nullopt);
}
