#include "console/report_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "sys/win.h"
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "actions/log.h"
#include "base/times.h"
#include "hardware/driver_library.h"
#include "program_run.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "utf8_paths.h"

namespace {

constexpr uint64_t now_unix = 1'800'000'000;

ReportSources fixed_sources() {
    ReportSources sources = system_report_sources();
    sources.now = [] { return now_unix * 10'000'000 + unix_epoch_file_time; };
    sources.clock.local_time = [](uint64_t) -> std::optional<LocalTime> { return LocalTime{2027, 1, 15, 8, 0}; };
    return sources;
}

Snapshot one_line_snapshot() {
    Snapshot s;
    s.process_count = 1;
    s.mem_total = 100;
    s.mem_used = 10;
    s.cpu_busy = 0.25f;
    AppGroup line;
    line.name = "Editor";
    ProcessInfo p;
    p.pid = 42;
    p.cpu_share = 0.25f;
    line.members.push_back(p);
    line.cpu_share = 0.25f;
    s.apps.push_back(line);
    return s;
}

// A data folder holding an action log of one entry, in a folder that takes the reports.
struct LoggedDataFolder {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    LoggedDataFolder() {
        LogEntry entry;
        entry.id = 1;
        entry.when = (now_unix - 60) * 10'000'000 + unix_epoch_file_time;
        entry.text = "Ended Quemby Editor";
        std::filesystem::create_directories(fs_path(data));
        write_bytes(join_path(data, "actions.log"), write_log_line(entry) + "\n");
    }
    std::vector<std::string> args(std::vector<std::string> more) const {
        more.insert(more.end(), {"--data-dir", data});
        return more;
    }
};

ReportFileOutcome report_run(const std::vector<std::string>& args) {
    return report_file(args, one_line_snapshot, fixed_sources());
}

// The same with one startup entry in place of the PC's own list.
ReportFileOutcome run_with_one_entry(const std::vector<std::string>& args) {
    ReportSources sources = fixed_sources();
    sources.startup_lists_present = true;
    sources.startup_items = [](const StartupKeys&) {
        StartupItem item;
        item.name = "Example";
        return std::vector<StartupItem>{item};
    };
    return report_file(args, one_line_snapshot, sources);
}

}  // namespace

TEST(ReportFile, SavesTheDocument) {
    const LoggedDataFolder data;
    const std::string path = data.folder.file("r.txt");
    const ReportFileOutcome outcome = run_with_one_entry(data.args({"--report-file", path}));
    ASSERT_EQ(outcome.code, 0) << outcome.text;

    const std::string bytes = read_bytes(path);
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    std::string text = bytes.substr(3);
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(at, end - at).find_first_of("\r\n"), std::string::npos);
        at = end + 2;
    }
    EXPECT_EQ(outcome.text, fmt::format("Saved the report as {} ({} lines).\n", path, lines));

#ifdef _WIN32
    const std::string crashes_heading = "\r\nRECENT CRASHES (Windows' own records, last 7 days)\r\n";
#else
    // Linux keeps no records of Windows' kind, and the report says so.
    const std::string crashes_heading =
        "\r\nRECENT CRASHES (last 7 days)\r\n  This system keeps no crash records that Varnoke reads.\r\n";
#endif
    const std::vector<std::string> order = {"Varnoke troubleshooting report\r\nMade on 15 January 2027 at 08:00, about the last 30 minutes.\r\n",
                                            "\r\nTHE PC OVER THE LAST 30 MINUTES\r\n",
                                            "\r\nRIGHT NOW\r\n  About a quarter of the processor is in use, plenty of memory free. 1 processes.\r\n",
                                            "\r\nSTARTS BY ITSELF\r\n  On:  Example (at sign-in, for you)\r\n  And 0 parts of Windows itself.\r\n",
                                            crashes_heading,
                                            "\r\nWHAT VARNOKE DID (last day)\r\n  08:00  Ended Quemby Editor\r\n",
                                            "\r\nEnd of the report.\r\n"};
    size_t at = 0;
    for (const std::string& part : order) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found + 1;
    }
    EXPECT_EQ(text.find("EXPERT DETAIL"), std::string::npos);
}

#ifndef _WIN32
// Windows refuses control characters in a file name; Linux keeps them, and the name is printed
// with each one as a blank, as --log prints its path.
TEST(ReportFile, ThePathIsPrintedWithoutControlCharacters) {
    const LoggedDataFolder data;
    const std::string path = data.folder.file("r\x1b]0;title\x07\nx.txt");
    const ReportFileOutcome outcome = report_run(data.args({"--report-file", path}));
    ASSERT_EQ(outcome.code, 0) << outcome.text;
    EXPECT_TRUE(outcome.text.starts_with("Saved the report as " + data.folder.file("r ]0;title  x.txt") + " ("))
        << outcome.text;
}
#endif

TEST(ReportFile, Minutes) {
    // A value that is not a number is refused (none), never read as the default.
    const std::pair<std::vector<std::string>, std::optional<uint32_t>> cases[] = {
        {{}, 30},
        {{"--minutes", "2"}, 5},
        {{"--minutes", "5000"}, 1440},
        {{"--minutes", "x"}, std::nullopt},
        {{"--minutes", ""}, std::nullopt},
        {{"--minutes", "+120"}, 120},
        {{"--minutes", "-60"}, std::nullopt},
        {{"--minutes", "+-60"}, std::nullopt},
        {{"--minutes", "++60"}, std::nullopt},
        {{"--minutes", "4294967296"}, std::nullopt},
        {{"--minutes", "60 "}, std::nullopt},
        {{"--minutes"}, 30},
    };
    for (const auto& [args, minutes] : cases) EXPECT_EQ(report_minutes(args), minutes) << ::testing::PrintToString(args);

    const LoggedDataFolder data;
    const std::string path = data.folder.file("r.txt");
    ASSERT_EQ(report_run(data.args({"--report-file", path, "--minutes", "2"})).code, 0);
    EXPECT_NE(read_bytes(path).find("about the last 5 minutes.\r\n"), std::string::npos);
}

TEST(ReportFile, NerdAppendsTheExpertDetail) {
    const LoggedDataFolder data;
    const std::string path = data.folder.file("r.txt");
    ASSERT_EQ(report_run(data.args({"--report-file", path, "--nerd"})).code, 0);
    const std::string text = read_bytes(path);
    EXPECT_TRUE(text.ends_with(
        "\r\n\r\nTotals\r\n  1 processes, 0 threads, 0 handles\r\n\r\n"
        "Busiest processes (id, parent, threads, handles, processor, memory, command line)\r\n  42 0 0 0 25% 0 MB \r\n"));
    // The memory breakdown follows the heading whenever Windows' counters opened.
    const std::string_view heading = "End of the report.\r\n\r\nEXPERT DETAIL (NERD OUT)\r\n\r\n";
    const size_t at = text.find(heading);
    ASSERT_NE(at, std::string::npos);
    const std::string_view after = std::string_view(text).substr(at + heading.size());
    EXPECT_TRUE(after.starts_with("Totals\r\n") || after.starts_with("Memory\r\n  In use: ")) << after;
#ifndef _WIN32
    // Linux has no kernel pools: the breakdown gives the figures it reads and no pool rows.
    EXPECT_TRUE(after.starts_with("Memory\r\n  In use: ")) << after;
    EXPECT_NE(after.find("\r\n  Committed: "), std::string_view::npos) << after;
    EXPECT_EQ(after.find("pool"), std::string_view::npos) << after;
#endif
}

// However the path reaches it, a report is never saved in the data folder in use, where it would
// replace the action log, the rules or the settings: nothing is written and the mode ends with 1.
// Saved beside it, or in a folder whose name only begins with its, the report is written.
TEST(ReportFile, NeverSavedInTheDataFolder) {
    namespace fs = std::filesystem;
    const ScratchFolder scratch;
    const std::string data = scratch.file("Data");
    const std::string history = join_path(data, "history");
    fs::create_directories(fs_path(history));
    fs::create_directories(fs_path(scratch.file("elsewhere")));
    fs::create_directories(fs_path(scratch.file("Data2")));
    write_bytes(join_path(data, "actions.log"), "kept");
    const auto in_data = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(fs_path(data))) names.push_back(item.path().string());
        return names;
    };
    const std::vector<std::string> before = in_data();

    std::vector<std::pair<std::string, std::string>> refused = {
        {"the action log", join_path(data, "actions.log")},
        {"a file not there yet", join_path(data, "rules.txt")},
        {"a folder in it", join_path(history, "report.txt")},
        {"the folder itself", data},
        {"back up from a folder in it", join_path(join_path(history, ".."), "settings.txt")},
        {"up from a folder beside it", join_path(join_path(join_path(scratch.file("elsewhere"), ".."), "Data"), "seen.txt")},
    };
#ifdef _WIN32
    std::string upper = data;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    refused.push_back({"in capitals", join_path(upper, "actions.log")});
    std::string slashes = join_path(data, "actions.log");
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    refused.push_back({"with forward slashes", slashes});
    wchar_t short_name[MAX_PATH] = {};
    const DWORD got = GetShortPathNameW(to_wide(data).c_str(), short_name, MAX_PATH);
    const std::string short_data = from_wide(std::wstring_view(short_name, got < MAX_PATH ? got : 0));
    if (!short_data.empty() && short_data != data) refused.push_back({"by its short name", join_path(short_data, "instance.txt")});
#else
    // Wine shows the host's links as the plain folders they lead to, and makes no junction.
    fs::create_directory_symlink(fs_path(data), fs_path(scratch.file("to-data")));
    fs::create_directory_symlink(fs_path(history), fs_path(scratch.file("to-history")));
    refused.push_back({"through a link to it", join_path(scratch.file("to-data"), "actions.log")});
    refused.push_back({"through a link to a folder in it", join_path(scratch.file("to-history"), "report.txt")});
#endif
    for (const auto& [what, path] : refused) {
        SCOPED_TRACE(what);
        const ProgramRun run = run_program({"--report-file", path, "--data-dir", data});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_EQ(run.out, fmt::format("Could not save it: {} is in Varnoke's data folder, {}, which holds Varnoke's own "
                                       "files. Save the report in another folder.\n",
                                       path, data));
        EXPECT_EQ(read_bytes(join_path(data, "actions.log")), "kept");
        EXPECT_EQ(in_data(), before);
    }

    for (const std::string& path : {join_path(scratch.file("elsewhere"), "report.txt"), join_path(scratch.file("Data2"), "report.txt")}) {
        SCOPED_TRACE(path);
        const ProgramRun run = run_program({"--report-file", path, "--minutes", "5", "--data-dir", data});
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_TRUE(run.out.starts_with("Saved the report as " + path + " (")) << run.out;
        EXPECT_TRUE(read_bytes(path).starts_with("\xEF\xBB\xBF"));
    }

    // A data folder not made yet: a report of its name would stand where the folder is to be.
    const std::string to_be = scratch.file("New");
    const ProgramRun named = run_program({"--report-file", to_be, "--data-dir", to_be});
    EXPECT_EQ(named.code, 1) << named.out;
    EXPECT_EQ(named.out, fmt::format("Could not save it: {} is in Varnoke's data folder, {}, which holds Varnoke's own "
                                     "files. Save the report in another folder.\n",
                                     to_be, to_be));
    EXPECT_EQ(path_kind(to_be), PathKind::Missing);
}

TEST(ReportFile, Failures) {
    const LoggedDataFolder data;
    const ReportFileOutcome missing = report_run(data.args({"--report-file", data.folder.file("gone/r.txt")}));
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.text.starts_with("Could not save it: ")) << missing.text;
    EXPECT_GT(missing.text.size(), std::string_view("Could not save it: \n").size());
    EXPECT_FALSE(exists(data.folder.file("gone")));

    // A folder that is there, named with or without a closing separator, is said to be one.
    const ScratchFolder scratch;
    const std::string folder = scratch.file("reports");
    std::filesystem::create_directories(fs_path(folder));
    for (const std::string& named : {folder, folder + "/"}) {
        SCOPED_TRACE(named);
        const ProgramRun run = run_program({"--report-file", named, "--data-dir", data.data});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_EQ(run.out, "Could not save it: " + named + " is a folder. Name a file to save the report in.\n");
    }
    EXPECT_EQ(path_kind(folder), PathKind::Folder);

    bool sampled = false;
    const ReportFileOutcome last = report_file({"--minutes", "5", "--report-file"}, [&] {
        sampled = true;
        return Snapshot{};
    });
    EXPECT_EQ(last.code, 2);
    EXPECT_EQ(last.text, "");
    EXPECT_FALSE(sampled);
}

#ifdef _WIN32
// Wine runs every program as the permission prompt's administrator: the report is written only
// where the user's own rights reach, as the opened file reads at the moment of saving, and a
// file of two names there is left as it is, with its other name.
TEST(ReportFile, AnElevatedCopyLeavesAFileOfTwoNames) {
    const LoggedDataFolder data;
    write_bytes(data.folder.file("other.txt"), "kept");
    ASSERT_TRUE(CreateHardLinkW(to_wide(data.folder.file("report.txt")).c_str(),
                                to_wide(data.folder.file("other.txt")).c_str(), nullptr));
    const ReportFileOutcome linked = report_run(data.args({"--report-file", data.folder.file("report.txt")}));
    EXPECT_EQ(linked.code, 1);
    EXPECT_EQ(read_bytes(data.folder.file("report.txt")), "kept");
    EXPECT_EQ(read_bytes(data.folder.file("other.txt")), "kept");
    // Once the second name is gone, the file is replaced.
    ASSERT_TRUE(DeleteFileW(to_wide(data.folder.file("other.txt")).c_str()));
    const ReportFileOutcome saved = report_run(data.args({"--report-file", data.folder.file("report.txt")}));
    EXPECT_EQ(saved.code, 0) << saved.text;
    EXPECT_TRUE(read_bytes(data.folder.file("report.txt")).starts_with("\xEF\xBB\xBF")) << saved.text;
}

// A Run value under a test key shows as its row, with Windows' own entries counted after it.
TEST(ReportFile, RunValueUnderTestKey) {
    const wchar_t* root = L"Software\\VarnokeConsoleTest\\Report";
    RegDeleteTreeW(HKEY_CURRENT_USER, root);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\Report\\Run", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring command = L"C:\\windows\\notepad.exe /report";
    RegSetValueExW(key, L"Report Test", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    const LoggedDataFolder data;
    const std::string path = data.folder.file("r.txt");
    const ReportFileOutcome outcome = report_run(data.args({"--report-file", path, "--startup-root", "Software\\VarnokeConsoleTest\\Report"}));
    RegDeleteTreeW(HKEY_CURRENT_USER, root);
    ASSERT_EQ(outcome.code, 0) << outcome.text;
    const std::string text = read_bytes(path);
    const size_t heading = text.find("\r\nSTARTS BY ITSELF\r\n");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(text.find("\r\n  On:  Report Test", heading), std::string::npos) << text.substr(heading, 2000);
    EXPECT_NE(text.find("(at sign-in, for you)\r\n", heading), std::string::npos);
}
#endif

// The hardware line reads "an" before a number said with a vowel sound first.
TEST(ReportFile, TheHardwareLineTakesAnBeforeEightAndEleven) {
    for (const auto& [cores, line] : {std::pair<uint32_t, std::string>{8, "This PC has an 8-core processor."},
                                      {11, "This PC has an 11-core processor."},
                                      {6, "This PC has a 6-core processor."}}) {
        const LoggedDataFolder data;
        const std::string path = data.folder.file("r.txt");
        ReportSources sources = fixed_sources();
        sources.hardware = [cores = cores] {
            HardwareInfo info;
            info.processor.emplace();
            info.processor->performance_cores = cores;
            return info;
        };
        const ReportFileOutcome outcome = report_file(data.args({"--report-file", path}), one_line_snapshot, sources);
        ASSERT_EQ(outcome.code, 0) << outcome.text;
        EXPECT_NE(read_bytes(path).find("\r\n  " + line + "\r\n"), std::string::npos) << line << "\n" << read_bytes(path);
    }
}

// A build without the sensor driver's modules promises no driver in the report: its Temperature
// row says what the window's sensor sections say.
TEST(ReportFile, TheTemperatureRowSaysWhatThisCopyReads) {
    if (driver_modules_built_in()) GTEST_SKIP() << "this build carries the sensor driver's modules";
    const LoggedDataFolder data;
    const std::string path = data.folder.file("r.txt");
    ReportSources sources = fixed_sources();
    sources.hardware = [] {
        HardwareInfo info;
        info.processor.emplace();
        return info;
    };
    const ReportFileOutcome outcome = report_file(data.args({"--report-file", path}), one_line_snapshot, sources);
    ASSERT_EQ(outcome.code, 0) << outcome.text;
    const std::string text = read_bytes(path);
    EXPECT_NE(text.find("\r\n    Temperature: This copy of Varnoke cannot read processor or board sensors.\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Sensors tab"), std::string::npos);
    EXPECT_EQ(text.find("sensor driver"), std::string::npos);
}
