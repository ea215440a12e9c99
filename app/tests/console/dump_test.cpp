/*
 * Tests the text form of the dump. It first checks the small formatters for percentages, transfer
 * rates, GPU load, name cuts and member states, then checks whole dump_text output built from
 * hand-made Snapshot and AppGroup values. The helpers build members whose shared ProcessFacts
 * carry only a file name, and a one-card CardLibrary parsed once from inline text. Later tests
 * check that missing memory figures read as not known, that control characters in names add no
 * lines, that signature lines come from an injected FileChecker, and that copies of one program in
 * two folders are told apart by folder.
 */
#include "console/dump.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/numbers.h"
#include "base/sizes.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/process_control.h"

namespace {

// Fresh facts holding only a file name; the pointer to const lets several members share one
// record.
std::shared_ptr<const ProcessFacts> facts(const char* name) {
    auto f = std::make_shared<ProcessFacts>();
    f->name = name;
    return f;
}

// In the dump, the facts' file name and the pid appear in brackets before the detail, as in
// [editor.exe 10] Open window.
ProcessInfo member(const char* name, const char* file, uint32_t pid, const char* detail) {
    ProcessInfo m;
    m.name = name;
    m.detail = detail;
    m.facts = facts(file);
    m.pid = pid;
    return m;
}

// Parsed once, on first use, by a static local. A parse failure yields an empty library, so a
// broken card text shows up as wrong output rather than a crash. The layout's header reports this
// library's count as 1 cards.
const CardLibrary& cards() {
    static const CardLibrary library = [] {
        Result<CardLibrary> parsed = parse_card_text(R"([[card]]
exe = ["editor.exe"]
name = "Quemby Editor"
what = "Edits text."
)");
        return parsed.ok() ? std::move(*parsed) : CardLibrary{};
    }();
    return library;
}

}  // namespace

TEST(Dump, NumberTexts) {
    struct PercentCase {
        float share;
        const char* text;
    };
    // Shares are fractions of one. The expected texts keep one decimal only when the rounded value
    // lies between 0 and 10: 0.0994 reads 9.9%, while 0.0996 becomes 9.96, rounds to 10.0 and
    // drops its decimal. A negative share reads 0%.
    const PercentCase percents[] = {{0.0004f, "0%"}, {0.0994f, "9.9%"}, {0.0996f, "10%"},
                                    {-0.5f, "0%"},   {0.5f, "50%"},     {1.0f, "100%"}};
    for (const PercentCase& c : percents) EXPECT_EQ(percent_text(c.share), c.text) << c.share;

    struct RateCase {
        double bytes_per_second;
        const char* text;
    };
    // Rates are shown in MB of 1,048,576 bytes. 52,428 is just under 0.05 MB and reads 0, while
    // 52,429 is just over it and reads 0.1. 104,805,172 is 99.95 MB, which rounds to 100 and loses
    // its decimal, and 1e9 is 953.7 MB, which reads 954.
    const RateCase rates[] = {
        {0, "0 MB/s"},
        {-5, "0 MB/s"},
        {52'428, "0 MB/s"},
        {52'429, "0.1 MB/s"},
        {1'572'864, "1.5 MB/s"},
        {104'752'742, "99.9 MB/s"},
        {104'805'172, "100 MB/s"},
        {1e9, "954 MB/s"},
    };
    for (const RateCase& c : rates) EXPECT_EQ(format_mb(c.bytes_per_second), c.text) << c.bytes_per_second;

    // A default Snapshot has no GPU figure. Once a load is valid, a nonzero gpu_refused adds the
    // hidden count in brackets.
    Snapshot s;
    EXPECT_EQ(gpu_text(s), "not reported");
    s.gpu_valid = true;
    s.gpu_load = 0.25f;
    EXPECT_EQ(gpu_text(s), "25%");
    s.gpu_refused = 3;
    EXPECT_EQ(gpu_text(s), "25% (3 processes hidden by Windows)");
}

TEST(Dump, NameCuts) {
    struct Case {
        std::string name;
        size_t longest;
        size_t kept;
        std::string text;
    };
    // longest is the widest name kept whole and kept is the length left before the ellipsis,
    // counted in characters rather than bytes: 44 two-byte characters pass whole, while 45 are cut
    // to 43, which is the first 86 bytes.
    const std::string e = "\xC3\xA9";  // é, two bytes
    std::string e44;
    for (int i = 0; i < 44; ++i) e44 += e;
    const Case cases[] = {
        {std::string(44, 'a'), 44, 43, std::string(44, 'a')},
        {std::string(45, 'a'), 44, 43, std::string(43, 'a') + "…"},
        {e44, 44, 43, e44},
        {e44 + e, 44, 43, e44.substr(0, 86) + "…"},
        {std::string(39, 'm'), 39, 39, std::string(39, 'm')},
        {std::string(40, 'm'), 39, 39, std::string(39, 'm') + "…"},
        {std::string(41, 'm'), 39, 39, std::string(39, 'm') + "…"},
        {"", 44, 43, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_name(c.name, c.longest, c.kept), c.text) << c.name;
}

TEST(Dump, MemberStateTexts) {
    struct Case {
        bool paused;
        PriorityClass priority;
        const char* text;
    };
    // Paused comes first, then the priority after a comma; Normal priority adds nothing, so a
    // running normal member yields an empty string.
    const Case cases[] = {
        {false, PriorityClass::Normal, ""},
        {true, PriorityClass::Normal, " paused"},
        {false, PriorityClass::Idle, " priority low"},
        {false, PriorityClass::BelowNormal, " priority lower than normal"},
        {false, PriorityClass::AboveNormal, " priority higher than normal"},
        {true, PriorityClass::High, " paused, priority high"},
        {true, PriorityClass::Realtime, " paused, priority real time"},
    };
    for (const Case& c : cases) EXPECT_EQ(member_state_text(c.paused, c.priority), c.text);
}

// Three groups, one per section, pin the whole dump text byte for byte, column widths and cut
// names included.
TEST(Dump, Layout) {
    Snapshot s;
    s.cpu_busy = 0.0994f;
    // 512 MiB used of 16 GiB, which the header prints as 512 MB of 16.0 GB.
    s.mem_used = 512ull << 20;
    s.mem_total = 16ull << 30;
    s.process_count = 5;
    s.cpu_count = 8;
    s.net_valid = true;
    s.net_recv_per_sec = 2048;

    AppGroup editor;
    editor.key = "card:quemby editor";
    editor.name = "Quemby Editor (another user)";  // the card's own name is listed
    editor.description = "Edits text.";
    editor.facts = facts("editor.exe");
    editor.lead_pid = 10;
    editor.cpu_share = 0.0996f;
    editor.private_bytes = 1 << 20;
    editor.io_bytes_per_sec = 1'572'864;
    editor.gpu_share = 0.5f;
    editor.kind = AppKind::Apps;
    editor.members.push_back(member("notes.txt", "editor.exe", 10, "Open window."));
    editor.members[0].cpu_share = 0.0004f;
    auto chain = std::make_shared<WaitChain>();
    // A blocked thread plus a mutex, marked as a cycle, make the lead member read as not
    // responding because two of its parts wait for each other.
    chain->nodes = {WaitThreadNode{10, 20, WaitThreadState::Blocked}, WaitObjectNode{"m", WaitObjectKind::Mutex}};
    chain->is_cycle = true;
    editor.members[0].wait_chain = chain;
    // Forty characters is one more than the member column keeps, so the expected row shows 39 of
    // them and the ellipsis.
    editor.members.push_back(member("Forty characters make this member's name", "editor.exe", 11, "A helper."));
    editor.members[1].cpu_share = 0.0994f;
    editor.members[1].private_bytes = 2 << 20;
    editor.members[1].suspended = true;
    editor.members[1].priority_class = PriorityClass::High;

    AppGroup paused;
    paused.key = "long.exe";
    // Forty-five characters, one over the 44 a line name may keep whole, so the line shows 43 and
    // the ellipsis.
    paused.name = "A program with a name of forty-five letters!!";
    paused.description = "Made by Quemby.";
    paused.facts = facts("long.exe");
    paused.kind = AppKind::Background;
    paused.members.push_back(member("A program with a name of forty-five letters!!", "long.exe", 30, ""));
    paused.members[0].suspended = true;
    paused.members[0].wait_chain = chain;  // not the lead's: no wait chain line

    AppGroup windows;
    windows.key = "::windows";
    windows.name = "Windows";
    windows.description = "The parts of Windows itself.";
    windows.kind = AppKind::Windows;
    windows.members.push_back(member("Registry", "Registry", 100, "Registry"));
    windows.members.push_back(member("System", "System", 4, "System"));
    // Real time priority on a Windows member shows in its bracket, as priority real time.
    windows.members[1].priority_class = PriorityClass::Realtime;

    s.apps = {editor, paused, windows};
    const std::string expected =
        "Varnoke by Quembyware: dump\n"
        "first sample 120.5 ms (reads every program once), second sample 3.0 ms, 1 cards\n"
        "whole PC: processor 9.9%, memory 512 MB of 16.0 GB, disk 0 MB/s, GPU not reported, 5 processes, "
        "8 logical processors\n"
        "network: 2 KB/s down, 0 KB/s up\n"
        "\n"
        "== Apps ==\n"
        "Quemby Editor                                x2      10%    1.0 MB   1.5 MB/s    50%  Edits text.\n"
        "    It is not responding because two of its parts are waiting for each other. It will not come back by "
        "itself. It has not responded for 17 seconds.\n"
        "    wait chain: [Thread { pid: 10, tid: 20, state: Blocked }, Object { kind: Mutex, name: \"m\" }] (a cycle)\n"
        "    notes.txt                                        0%      0 MB     0 MB/s  [editor.exe 10] Open window.\n"
        "    Forty characters make this member's nam…       9.9%    2.0 MB     0 MB/s  "
        "[editor.exe 11 paused, priority high] A helper.\n"
        "\n"
        "== Background ==\n"
        "A program with a name of forty-five letters… x1       0%      0 MB     0 MB/s      -  Made by Quemby. "
        "(paused)\n"
        "\n"
        "== Windows ==\n"
        "Windows                                      x2       0%      0 MB     0 MB/s      -  The parts of Windows "
        "itself.\n"
        "    Registry                                         0%      0 MB     0 MB/s  [Registry 100] Registry\n"
        "    System                                           0%      0 MB     0 MB/s  [System 4 priority real time] "
        "System\n";
    // The two sample times are rounded to one decimal, so 120.46 reads 120.5 ms and 2.96 reads 3.0
    // ms.
    EXPECT_EQ(dump_text(s, cards(), 120.46, 2.96, {false, 12 * 10'000'000}), expected);

    s.net_valid = false;
    // Without a valid network figure, the header says it was not measured instead of giving rates.
    EXPECT_NE(dump_text(s, cards(), 0, 0, {}).find("\nnetwork: not measured\n"), std::string::npos);
}

// Memory the system gave no figure for (Wine gives a working set without its private part) reads
// as the window reads it, never as 0 MB; a line shows the figures of the members that have one.
TEST(Dump, MemoryWithoutAFigureReadsNotKnown) {
    // memory_known false prints Not known in the memory column, padded to the width of a figure,
    // instead of 0 MB.
    AppGroup unread;
    unread.key = "unread.exe";
    unread.name = "Unread";
    unread.memory_known = false;
    unread.members.push_back(member("Unread", "unread.exe", 40, ""));
    unread.members[0].memory_known = false;

    // The group line shows the known member's 2.0 MB, while the member without a figure reads Not
    // known on its own row.
    AppGroup mixed;
    mixed.key = "mixed.exe";
    mixed.name = "Mixed";
    mixed.private_bytes = 2 << 20;
    mixed.members.push_back(member("first", "mixed.exe", 50, ""));
    mixed.members[0].private_bytes = 2 << 20;
    mixed.members.push_back(member("second", "mixed.exe", 51, ""));
    mixed.members[1].memory_known = false;

    Snapshot s;
    s.apps = {unread, mixed};
    const std::string text = dump_text(s, cards(), 0, 0, {});
    EXPECT_NE(text.find("\nUnread                                       x1       0% Not known     0 MB/s      -  \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nMixed                                        x2       0%    2.0 MB     0 MB/s      -  \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n    first                                            0%    2.0 MB     0 MB/s  [mixed.exe 50] \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n    second                                           0% Not known     0 MB/s  [mixed.exe 51] \n"),
              std::string::npos)
        << text;
}

// Names and details come from other programs, so these feed a newline, a carriage return, a tab
// and an escape byte into every text the dump prints.
TEST(Dump, ControlCharactersFromOtherProgramsDoNotBreakLines) {
    Snapshot s;
    AppGroup line;
    line.name = "Evil\x1b[2J\nname";
    line.description = "Two\nlines\r";
    line.kind = AppKind::Apps;
    line.members = {member("a\tb", "x.exe", 1, "d\ne"), member("c", "x.exe", 2, "f")};
    s.apps = {line};
    const std::string text = dump_text(s, cards(), 0, 0, {});
    // Four header lines, then the blank line and the section heading, the group line and two
    // member rows; a newline left inside any name would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 2 + 1 + 2);  // head, heading, line, members
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
}

// Each line has an empty wait chain, so the chain line shows where the signature line must follow.
TEST(Dump, SignatureLinesWithCheck) {
    const auto line_with = [](const char* name, std::optional<std::string> path, uint32_t pid) {
        AppGroup line;
        line.key = name;
        line.name = name;
        line.description = "d";
        line.kind = AppKind::Background;
        line.image_path = std::move(path);
        line.lead_pid = pid;
        line.members.push_back(member(name, "x.exe", pid, ""));
        line.members[0].wait_chain = std::make_shared<WaitChain>();
        return line;
    };
    Snapshot s;
    // Again names One's file in other letter case and is not checked a second time. A missing or
    // an empty path is never asked about, nor is the helper member's file.
    s.apps = {line_with("One", R"(C:\Apps\One.exe)", 1), line_with("Again", R"(c:\apps\one.exe)", 2),
              line_with("Two", "C:\\Apps\\T\x1bwo.exe", 3), line_with("No path", std::nullopt, 4),
              line_with("Empty path", "", 5)};
    s.apps[0].members.push_back(member("helper", "h.exe", 6, ""));

    std::vector<std::string> asked;
    // The first answer is Signed with a publisher holding a newline, and later answers are
    // Unsigned. The dump flattens the newline to a space and rounds the times 12.5 to 12 and 3.5
    // to 4.
    const FileChecker check_file = [&](const std::string& path) {
        asked.push_back(path);
        if (asked.size() == 1) return TimedCheck{{SignatureVerdict::Signed, "Quemby\nLtd", std::nullopt}, 12.5};
        return TimedCheck{{SignatureVerdict::Unsigned, std::nullopt, std::nullopt}, 3.5};
    };
    const std::string text = dump_text(s, cards(), 0, 0, {}, check_file);
    EXPECT_EQ(asked, (std::vector<std::string>{R"(C:\Apps\One.exe)", "C:\\Apps\\T\x1bwo.exe"}));
    // After the line and its wait chain, before its members; the whole milliseconds round to even.
    EXPECT_NE(text.find("    wait chain: []\n"
                        "    signature: Signed by Quemby Ltd. (12 ms) C:\\Apps\\One.exe\n"
                        "    One "),
              std::string::npos)
        << text;
    // The escape byte in the path is shown as a space, so the signature line stays on one line.
    EXPECT_NE(text.find("\n    signature: Not signed. Common for small and older programs. (4 ms) C:\\Apps\\T wo.exe\n"),
              std::string::npos)
        << text;

    // Without a checker, no signature line is written and the lambda is never called, which the
    // cleared list confirms.
    asked.clear();
    EXPECT_EQ(dump_text(s, cards(), 0, 0, {}).find("signature:"), std::string::npos);
    EXPECT_TRUE(asked.empty());
}

// Two copies of one program in two folders, each an app line of its own (started as the program
// starts them, as nobody's child), tell their lines apart by folder and file, joined as the
// system joins them ("one/spinner" on Linux).
TEST(Dump, CopiesInTwoFoldersAreToldApartByTheirFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows starts them as children of the test, in its line; its paths' separator was the joint "
                    "already";
#endif
    // The spinner program is copied into folders one and two, so both copies share a file name and
    // differ only in their folder.
    ScratchFolder folder;
    const std::string file = fs_path(spinner_path()).filename().string();
    std::vector<uint32_t> copies;
    for (const char* name : {"one", "two"}) {
        const std::string copy = join_path(folder.file(name), file);
        std::filesystem::create_directories(fs_path(folder.file(name)));
        std::filesystem::copy_file(fs_path(spinner_path()), fs_path(copy));
        const Result<uint32_t> started = start_process(copy, quote_command_line({copy, "60"}), std::nullopt, false);
        ASSERT_TRUE(started.ok()) << started.error().message;
        copies.push_back(*started);
        started_identity(*started);
    }
    testing::internal::CaptureStdout();
    // run_dump reads the live process list, so both copies must already be running here.
    EXPECT_EQ(run_dump({"--dump"}), 0);
    const std::string text = testing::internal::GetCapturedStdout();
    // Each copy's line is expected to carry its folder and file in brackets, joined with a forward
    // slash.
    for (const char* name : {"one", "two"})
        EXPECT_NE(text.find(fmt::format("({}/{})", name, file)), std::string::npos) << text;
    // Each copy is opened for termination and ended with exit code 1. A copy that cannot be opened
    // is skipped, and the result of ending it is ignored.
    for (const uint32_t pid : copies)
        if (const CheckedProcess copy = open_process_checked(pid, 0, process_terminate))
            (void)terminate_process(copy.handle, 1);
}
