/*
 * Checks report building: the header and time span, the expert detail of the busiest processes,
 * line counting, the CRLF save through a temporary sibling file and its error sentences, the
 * background worker, and the reading of history and crash records. Every build takes a
 * ReportSources whose clock and startup list, and in some tests its hardware, memory figures and
 * problems, are fixed lambdas. That keeps the text fixed, so it can be matched by exact
 * substrings. History comes either from a folder of recorded files or from a shared running
 * recorder that is flushed before it is read.
 */
#include "report/report_build.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/times.h"
#include "history/history_fixture.h"
#include "scratch_folder.h"
#include "sys/files.h"

namespace {

// File time counts 100-nanosecond steps, so one second is 10,000,000 of them.
constexpr uint64_t ticks = 10'000'000;

ReportSources fixed_sources(uint64_t now_unix, std::vector<StartupItem> startup = {}) {
    ReportSources sources;
    // Unix seconds become file time: 60 s, for example, is 600,000,000 ticks past
    // unix_epoch_file_time.
    sources.now = [now_unix] { return now_unix * ticks + unix_epoch_file_time; };
    // Every instant maps to the same local time, so each time printed in a report reads 13:05.
    sources.clock.local_time = [](uint64_t) -> std::optional<LocalTime> { return LocalTime{2026, 12, 13, 13, 5}; };
    // The keys asked for are ignored and the same items are returned on every call.
    sources.startup_items = [startup](const StartupKeys&) { return startup; };
    return sources;
}

// Parent, threads and handles are the same for every process, so expert rows differ only by pid,
// share, memory and the name "p<pid>.exe".
ProcessInfo process(uint32_t pid, float cpu, uint64_t memory, std::optional<std::string> command = std::nullopt) {
    ProcessInfo p;
    p.pid = pid;
    p.parent_pid = 4;
    p.threads = 3;
    p.handles = 120;
    p.cpu_share = cpu;
    p.private_bytes = memory;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = fmt::format("p{}.exe", pid);
    facts->command_line = std::move(command);
    p.facts = facts;
    return p;
}

// All processes go into one group; the thread and handle totals are fixed so the Totals line shows
// its thousands separators.
Snapshot snapshot_of(std::vector<ProcessInfo> members) {
    Snapshot s;
    s.process_count = members.size();
    s.thread_total = 12'345;
    s.handle_total = 1'234'567;
    AppGroup line;
    line.name = "Everything";
    line.members = std::move(members);
    s.apps.push_back(std::move(line));
    return s;
}

// Returns the lines after the heading line up to the first empty line, or nothing when the heading
// is absent.
std::vector<std::string> lines_after(const std::string& text, std::string_view heading) {
    std::vector<std::string> lines;
    size_t at = text.find(std::string(heading) + "\n");
    if (at == std::string::npos) return lines;
    at = text.find('\n', at) + 1;
    while (at < text.size() && text[at] != '\n') {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST(ReportBuild, SpanAndHeader) {
    StartupItem item;
    item.name = "Example";
    // 1440 minutes is a day, hence "about the last day" in the header.
    const std::string day = build_report(1440, ReportRequest{}, fixed_sources(1'800'000'000, {item}));
    EXPECT_TRUE(day.starts_with("Varnoke troubleshooting report\nMade on 13 December 2026 at 13:05, about the last day.\n"
                                "Made by Varnoke 1.0.0 (Quembyware)."));
    EXPECT_NE(day.find("\nSTARTS BY ITSELF\n  On:  Example (at sign-in, for you)\n"), std::string::npos);
    EXPECT_TRUE(day.ends_with("\nEnd of the report.\n"));

    // A span longer than the time since 1970 starts at 0; the log's cut-off is 0 as well.
    ReportRequest request;
    LogEntry entry;
    entry.when = unix_epoch_file_time;
    entry.text = "first";
    request.log_entries.push_back(entry);
    // Now is 60 s and the span is 1,800 s, so the start is held at 0, and the entry at
    // unix_epoch_file_time, Unix second 0, is still listed.
    const std::string early = build_report(30, std::move(request), fixed_sources(60));
    EXPECT_NE(early.find("\n  13:05  first\n"), std::string::npos);
}

TEST(ReportBuild, ExpertDetail) {
    ReportRequest without;
    without.expert = true;
    // Without a snapshot the expert section is only its heading.
    EXPECT_TRUE(build_report(30, std::move(without), fixed_sources(1'800'000'000))
                    .ends_with("End of the report.\n\nEXPERT DETAIL (NERD OUT)\n"));

    std::vector<ProcessInfo> ten;
    for (uint32_t i = 0; i < 10; ++i) ten.push_back(process(100 + i, 0.01f * static_cast<float>(i), 1'048'576));
    // Equal shares: more memory first. No command line: the file name.
    ten.push_back(process(7, 0.5f, 1, "small.exe --quiet"));
    ten.push_back(process(8, 0.5f, 10 * 1'048'576));
    const Snapshot snap = snapshot_of(ten);
    const std::string detail = expert_detail_text(&snap);
    EXPECT_TRUE(detail.starts_with("\nEXPERT DETAIL (NERD OUT)\n\nTotals\n  12 processes, 12,345 threads, 1,234,567 handles\n\n"
                                   "Busiest processes (id, parent, threads, handles, processor, memory, command line)\n"));
    const std::vector<std::string> rows = lines_after(detail, "Busiest processes (id, parent, threads, handles, processor, memory, command line)");
    ASSERT_EQ(rows.size(), 12u);
    // 10 × 1,048,576 bytes prints as "10.0 MB" and one byte as "0 MB"; a share of 0.5 prints as
    // "50%" and 0.09 as "9.0%".
    EXPECT_EQ(rows[0], "  8 4 3 120 50% 10.0 MB p8.exe");
    EXPECT_EQ(rows[1], "  7 4 3 120 50% 0 MB small.exe --quiet");
    EXPECT_EQ(rows[2], "  109 4 3 120 9.0% 1.0 MB p109.exe");

    std::vector<ProcessInfo> many;
    for (uint32_t i = 0; i < 400; ++i) many.push_back(process(i, 0, 0));
    const Snapshot big = snapshot_of(many);
    // Even 400 processes give only 15 rows.
    EXPECT_EQ(lines_after(expert_detail_text(&big), "Busiest processes (id, parent, threads, handles, processor, memory, command line)").size(), 15u);
}

TEST(ReportBuild, LineCount) {
    // A last line without a newline still counts, and "a\n\n" counts 2, one per newline.
    const std::pair<std::string_view, size_t> cases[] = {{"", 0}, {"a\n", 1}, {"a\nb", 2}, {"a\n\n", 2}, {"\n", 1}};
    for (const auto& [text, count] : cases) EXPECT_EQ(report_line_count(text), count) << text;
}

TEST(ReportBuild, JoinCrlfBytes) {
    ScratchFolder folder;
    const std::string path = folder.file("r.txt");
    ASSERT_TRUE(join_crlf(path, "a\nb\n").ok());
    // The saved file begins with the UTF-8 byte order mark, and each "\n" becomes "\r\n".
    EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF" "a\r\nb\r\n");
    // Over a longer file: nothing of its tail is left.
    write_bytes(path, std::string(5000, 'x'));
    ASSERT_TRUE(join_crlf(path, "c\n").ok());
    EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF" "c\r\n");
    // Neither temporary name is left after a successful save.
    EXPECT_FALSE(exists(folder.file("r.tmp")));
    EXPECT_FALSE(exists(folder.file("r.txt.0.tmp")));
}

TEST(ReportBuild, SaveLeavesTheUsersOtherFilesAlone) {
    ScratchFolder folder;
    const std::string path = folder.file("r.txt");
    // Files of the user's with the names a save might pick for its own.
    for (const char* name : {"r.tmp", "r.txt.tmp", "r.txt.0.tmp"}) write_bytes(folder.file(name), name);
    ASSERT_TRUE(join_crlf(path, "a\n").ok());
    EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF" "a\r\n");
    for (const char* name : {"r.tmp", "r.txt.tmp", "r.txt.0.tmp"}) EXPECT_EQ(read_bytes(folder.file(name)), name);
    // No further sibling is left behind either.
    EXPECT_FALSE(exists(folder.file("r.txt.1.tmp")));
}

TEST(ReportBuild, FailedSaveKeepsTheOldFile) {
    ScratchFolder folder;
    // The write cannot start: every name it may take is taken by a folder.
    const std::string path = folder.file("kept.txt");
    write_bytes(path, "earlier report");
    // Indices 0 to new_sibling_attempts - 1 cover each sibling name the save may try; the old text
    // must survive the failure.
    for (int i = 0; i < new_sibling_attempts; ++i)
        std::filesystem::create_directories(fs_path(new_sibling_name(path, i)));
    EXPECT_FALSE(join_crlf(path, "new\n").ok());
    EXPECT_EQ(read_bytes(path), "earlier report");

    // The write ends at the rename (a non-empty folder is in the way): no sibling is left.
    const std::string blocked = folder.file("blocked.txt");
    std::filesystem::create_directories(fs_path(folder.file("blocked.txt")));
    write_bytes(folder.file("blocked.txt/inside"), "x");
    EXPECT_FALSE(join_crlf(blocked, "new\n").ok());
    EXPECT_FALSE(exists(new_sibling_name(blocked, 0)));
    // The file inside the blocking folder is left as it was.
    EXPECT_EQ(read_bytes(folder.file("blocked.txt/inside")), "x");

    // A missing folder: the error says so and nothing is made.
    const Result<void> missing = join_crlf(folder.file("gone/r.txt"), "a\n");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(save_error_sentence(missing.error()), "That folder is not there.");
    EXPECT_FALSE(exists(folder.file("gone")));
}

TEST(ReportBuild, SaveSentences) {
    const std::pair<uint32_t, std::string_view> windows[] = {
        {3, "That folder is not there."},           {2, "That folder is not there."},
        {39, "The drive is full."},                 {112, "The drive is full."},
        {5, "Windows did not allow writing there."}, {32, "Another program has that file open."},
        {33, "Another program has that file open."}, {1, "Windows could not write the file there."},
        {0, "Windows could not write the file there."},
    };
    // Codes not in the table, such as 0 and 1, get the general sentence.
    for (const auto& [code, sentence] : windows) EXPECT_EQ(windows_save_error_sentence(code), sentence) << code;
    const std::pair<int, std::string_view> posix[] = {
        {ENOENT, "That folder is not there."},              {EACCES, "The system did not allow writing there."},
        {EPERM, "The system did not allow writing there."}, {ENOSPC, "The drive is full."},
        {EIO, "The system could not write the file there."},
    };
    // POSIX errno values map to the same sentences, with "The system" in place of "Windows".
    for (const auto& [code, sentence] : posix) EXPECT_EQ(posix_save_error_sentence(code), sentence) << code;
}

TEST(ReportBuild, WorkerPostsWithItsGeneration) {
    std::optional<ReportResult> posted;
    // Generation 7 is handed back unchanged in the posted result, and a span of 60 minutes gives
    // "about the last hour".
    run_report_build(60, ReportRequest{}, 7, [&](ReportResult r) {
        posted = std::move(r);
        return true;
    }, fixed_sources(1'800'000'000));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->generation, 7u);
    EXPECT_NE(posted->text.find("about the last hour."), std::string::npos);
}

TEST(ReportBuild, HistoryFolderAndCrashRecords) {
    RecorderRig rig;
    // Ten minutes of one-second samples with one app at a share of 0.5 are recorded, then the
    // history is closed so its files are complete.
    rig.ticks(history_t0, history_t0 + 600, 1, pc_sample({app_sample("editor", 0.5f)}));
    close_history(rig.recorder);
    // Only the fine files are left: a span of an hour reads them, a longer one the minute files.
    for (const auto& entry : std::filesystem::directory_iterator(rig.folder))
        if (entry.path().filename().string().starts_with("minute-")) std::filesystem::remove(entry.path());

    const auto report = [&](uint32_t minutes) {
        ReportRequest request;
        request.history_folder = rig.folder;
        ReportSources sources = fixed_sources(history_t0 + 900);
        // One crash record is fed in, and it appears with the fixed local time.
        sources.problems = [] { return RecentProblems{{{"editor.exe", 0, ProblemKind::AppCrashed}}, std::nullopt, false}; };
        return build_report(minutes, std::move(request), sources);
    };
    const std::string hour = report(60);
    EXPECT_NE(hour.find("\n  Processor: 25% on average, 25% at the busiest (13:05).\n"), std::string::npos) << hour;
    EXPECT_NE(hour.find("\n    App editor                                  50%    50%\n"), std::string::npos) << hour;
    EXPECT_NE(hour.find("\n  13 December 2026 13:05  editor.exe stopped working.\n"), std::string::npos) << hour;
    // 61 minutes is past an hour, so the minute files are read; they were removed, so the report
    // says nothing was recorded and lists no programs.
    const std::string longer = report(61);
    EXPECT_NE(longer.find("\n  Varnoke was not recording then."), std::string::npos) << longer;
    EXPECT_EQ(longer.find("PROGRAMS THAT USED THE MOST"), std::string::npos);
}

TEST(ReportBuild, RunningRecorderIsFlushedFirst) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 40, 1, pc_sample({app_sample("editor", 0.5f)}));
    const uint64_t now = history_t0 + 60;
    // Nothing is on disk yet, so any data the report finds must come from the flush it triggers.
    ASSERT_TRUE(load_history(rig.folder, HistoryKind::Fine, 0, now).points.empty()) << "the rig wrote before a flush";
    auto shared = std::make_shared<SharedHistoryRecorder>(std::move(rig.recorder));

    const auto report = [&] {
        ReportRequest request;
        request.recorder = shared;
        // The path does not exist, so finding the samples shows the recorder's own folder was
        // read.
        request.history_folder = "/nowhere";  // the recorder's folder is read instead
        return build_report(30, std::move(request), fixed_sources(now));
    };
    const std::string text = report();
    EXPECT_NE(text.find("\n  Processor: 25% on average"), std::string::npos) << text;

    // An unusable recorder gives the not-recording sentence.
    shared->usable = false;
    EXPECT_NE(report().find("\n  Varnoke was not recording then."), std::string::npos);
}

TEST(ReportBuild, HardwareAndExpertMemory) {
    HardwareInfo held;
    held.total_memory = uint64_t{8} << 30;
    HardwareInfo collected;
    collected.total_memory = uint64_t{4} << 30;
    ReportSources sources = fixed_sources(1'800'000'000);
    int collections = 0;
    sources.hardware = [&] {
        ++collections;
        return collected;
    };
    std::optional<std::optional<uint64_t>> compressed_given;
    sources.memory_figures = [&](std::optional<uint64_t> compressed) {
        compressed_given = compressed;
        MemoryFigures figures;
        figures.total_physical = uint64_t{16} << 30;
        figures.available_physical = uint64_t{6} << 30;
        figures.compressed = compressed;
        return std::optional(figures);
    };

    ReportRequest request;
    request.hardware = held;
    request.expert = true;
    std::vector<ProcessInfo> members = {process(5, 0, 1), process(6, 0, 300 * 1'048'576)};
    members[1].facts = nullptr;
    members[1].name = "MEMORY COMPRESSION";
    request.snapshot = snapshot_of(members);
    const std::string text = build_report(30, std::move(request), sources);
    // The held inventory is used and the hardware source is never called.
    EXPECT_EQ(collections, 0);
    EXPECT_NE(text.find("\nHARDWARE\n  This PC has 8 GB of memory.\n"), std::string::npos) << text;
    // The process named "MEMORY COMPRESSION", with no facts, supplies its 300 MB of private bytes
    // as the compressed figure passed to memory_figures.
    EXPECT_EQ(compressed_given, std::optional(std::optional<uint64_t>(300 * 1'048'576)));
    // In use is 16 GB total less 6 GB available, which gives 10.0 GB.
    EXPECT_NE(text.find("\nEXPERT DETAIL (NERD OUT)\n\nMemory\n  In use: 10.0 GB\n  Compressed: 300 MB\n  Committed: 0 MB of 0 MB\n"),
              std::string::npos)
        << text;
    // The Memory block comes before Totals within the expert section.
    EXPECT_LT(text.find("\nMemory\n"), text.find("\nTotals\n"));

    // No inventory held: one is collected. No counter opened: no Memory block.
    sources.memory_figures = [](std::optional<uint64_t>) { return std::optional<MemoryFigures>(); };
    ReportRequest plain;
    plain.expert = true;
    const std::string second = build_report(30, std::move(plain), sources);
    EXPECT_EQ(collections, 1);
    EXPECT_NE(second.find("\nHARDWARE\n  This PC has 4 GB of memory.\n"), std::string::npos) << second;
    EXPECT_TRUE(second.ends_with("End of the report.\n\nEXPERT DETAIL (NERD OUT)\n"));
}
