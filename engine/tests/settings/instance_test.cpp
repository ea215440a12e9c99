/*
 * Tests how one running copy finds and talks to another. A data folder spelling is reduced to a
 * 16-hex-digit hash, which names a mutex and an "-open" event. Instance records and open requests
 * travel as key=value lines: each is written by one function and read back by a strict parser.
 * request_to_take decides what a running copy accepts from a request, is_newer_copy compares two
 * copies' stamps, and page names pass through parse_page_name before page_id_from_name maps them
 * to pages.
 */
#include "settings/instance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_folder.h"
#include "settings/data_folder.h"
#include "sys/env.h"
#include "sys/held_data_folder.h"

TEST(InstanceNames, SameForEverySpellingOfOneFolder) {
    const InstanceNames base = instance_names_of_spelling("C:\\Users\\Ann\\AppData\\Local\\Varnoke");
    ASSERT_EQ(base.hash.size(), 16u);
    EXPECT_EQ(base.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(base.mutex, "Local\\Varnoke-" + base.hash);
    EXPECT_EQ(base.event, base.mutex + "-open");
    // These spellings differ only in letter case, slash direction, trailing or doubled separators,
    // and "." or ".." segments, so each resolves to the same folder and mutex; for example
    // "Users\Bob\..\Ann" becomes "Users\Ann".
    for (const char* same : {"c:\\users\\ann\\appdata\\local\\varnoke", "C:/Users/Ann/AppData/Local/Varnoke",
                             "C:\\Users\\Ann\\AppData\\Local\\Varnoke\\\\", "C:/USERS/ANN/APPDATA/LOCAL/VARNOKE/",
                             "C:\\Users\\\\Ann\\AppData\\Local\\Varnoke", "C:\\Users\\Ann\\.\\AppData\\Local\\Varnoke",
                             "C:\\Users\\Bob\\..\\Ann\\AppData\\Local\\Varnoke"})
        EXPECT_EQ(instance_names_of_spelling(same).mutex, base.mutex) << same;
    // A different last name, a different drive, or a trailing ".." each name another folder; the
    // ".." case resolves to the parent "Local".
    for (const char* other : {"C:\\Users\\Ann\\AppData\\Local\\Varnoke2", "D:\\Users\\Ann\\AppData\\Local\\Varnoke",
                              "C:\\Users\\Ann\\AppData\\Local\\Varnoke\\.."})
        EXPECT_NE(instance_names_of_spelling(other).mutex, base.mutex) << other;
    // Lower-casing follows Unicode, not only ASCII.
    EXPECT_EQ(instance_names_of_spelling("C:\\Daten\\\xC3\x84RGER").hash,
              instance_names_of_spelling("c:\\daten\\\xC3\xA4rger").hash);
    // Linux paths keep their case and their backslashes.
    const InstanceNames home = instance_names_of_spelling("/home/ann/.local/Varnoke", PathStyle::Posix);
    // In Posix style a trailing slash, a doubled leading slash, "." and ".." still collapse. Case
    // is kept, and a backslash is an ordinary character, so the three spellings below name other
    // folders.
    for (const char* same : {"/home/ann/.local/Varnoke/", "//home/ann/./.local/Varnoke", "/home/bob/../ann/.local/Varnoke"})
        EXPECT_EQ(instance_names_of_spelling(same, PathStyle::Posix).mutex, home.mutex) << same;
    for (const char* other : {"/home/ann/.local/varnoke", "/HOME/ann/.local/Varnoke", "/home/ann/.local\\Varnoke"})
        EXPECT_NE(instance_names_of_spelling(other, PathStyle::Posix).mutex, home.mutex) << other;
    // FNV-1a 64 of the empty text is its offset basis.
    EXPECT_EQ(instance_names_of_spelling("\\").hash, "cbf29ce484222325");
}

// The names the program claims for --data-dir: one folder given as written, with a doubled
// separator, with "/./" in it, and relative to the current folder names one copy.
TEST(InstanceNames, DataDirSpellingsNameOneCopy) {
    // Runs on real folders, reading the path through data_folder from a "--data-dir" argument
    // list, as the program does at start.
    ScratchFolder scratch;
    const std::string folder = scratch.file("Data");
    ASSERT_TRUE(create_folders(folder));
    // The first platform separator builds the doubled and trailing spellings; "/./" uses a forward
    // slash in every case.
    const std::string sep(path_separators().substr(0, 1));
    const auto claimed = [](const std::string& given) {
        return instance_object_names(data_folder({"varnoke", "--data-dir", given})).mutex;
    };
    const std::string base = claimed(folder);
    const std::string scratch_parent = scratch.path();
    // "x" is never created, so the "x/.." step must resolve to "Data" even though x does not
    // exist.
    for (const std::string& same : {scratch_parent + sep + sep + "Data", scratch_parent + "/./Data",
                                    scratch_parent + sep + "x" + sep + ".." + sep + "Data" + sep})
        EXPECT_EQ(claimed(same), base) << same;
    EXPECT_NE(claimed(scratch.file("Other")), base);
    // The current folder is moved to the scratch folder so that "Data" resolves relative to it. It
    // is put back right after the call, before any check, so later tests do not run from inside
    // the scratch folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(fs_path(scratch_parent));
    const std::string relative = claimed("Data");
    std::filesystem::current_path(before);
    EXPECT_EQ(relative, base);
}

TEST(InstanceRecord, WrittenTextReadsBack) {
    // The record holds a pid, a stamp (a version and a modified number) and the path of the
    // program file.
    const InstanceRecord record{4242, {"1.0.0", 133'497'936'000'000'000ULL}, "C:\\Program Files\\Varnoke\\varnoke.exe"};
    const std::string text = instance_record_text(record);
    // The fields are written in a fixed order (pid, version, modified, exe), and each line ends in
    // "\n".
    EXPECT_EQ(text, "pid=4242\nversion=1.0.0\nmodified=133497936000000000\nexe=C:\\Program Files\\Varnoke\\varnoke.exe\n");
    EXPECT_EQ(parse_instance_record(text), record);
}

TEST(InstanceRecord, ParsingRules) {
    // Records need both pid and version. Keys are case-sensitive; spaces around keys and values
    // are trimmed; CRLF and a leading "+" are accepted. A pid that is negative or above 32 bits
    // rejects the record, as does a version with a space or a later bad pid; a later good pid
    // replaces an earlier one. A bad or overflowing modified becomes 0, and an empty exe stays "".
    // Comments, bare keys and unknown keys are skipped. exe splits only at the first "=", and the
    // last line needs no newline.
    const struct {
        const char* text;
        bool exists;
        uint32_t pid;
        const char* version;
        uint64_t modified;
        const char* exe;
    } cases[] = {
        {"pid=7\r\nversion=2.0\r\n", true, 7, "2.0", 0, ""},
        {" pid = +7 \nversion= 1.0.0 \nmodified=12\nexe= a.exe \n", true, 7, "1.0.0", 12, "a.exe"},
        {"pid=7\n", false, 0, "", 0, ""},
        {"version=1.0\n", false, 0, "", 0, ""},
        {"pid=-7\nversion=1.0\n", false, 0, "", 0, ""},
        {"pid=4294967296\nversion=1.0\n", false, 0, "", 0, ""},
        {"pid=7\nversion=1.0 beta\n", false, 0, "", 0, ""},
        {"PID=7\nversion=1.0\n", false, 0, "", 0, ""},
        {"pid=1\npid=9\nversion=1.0\n", true, 9, "1.0", 0, ""},
        {"pid=9\npid=x\nversion=1.0\n", false, 0, "", 0, ""},
        {"pid=7\nversion=1.0\nmodified=soon\nexe=\n", true, 7, "1.0", 0, ""},
        {"pid=7\nversion=1.0\nmodified=99999999999999999999\n", true, 7, "1.0", 0, ""},
        {"# a note\npid\npid=7\nversion=1.0\ncolour=blue\n", true, 7, "1.0", 0, ""},
        {"pid=7\nversion=1.0\nexe=a=b.exe", true, 7, "1.0", 0, "a=b.exe"},
        {"", false, 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<InstanceRecord> record = parse_instance_record(c.text);
        // ASSERT ends the test at the first case with the wrong presence; continue skips the field
        // checks for cases expected to be absent.
        ASSERT_EQ(record.has_value(), c.exists) << c.text;
        if (!record) continue;
        EXPECT_EQ(record->pid, c.pid) << c.text;
        EXPECT_EQ(record->stamp.version, c.version) << c.text;
        EXPECT_EQ(record->stamp.modified, c.modified) << c.text;
        EXPECT_EQ(record->exe, c.exe) << c.text;
    }
}

TEST(OpenRequest, WrittenTextReadsBack) {
    const OpenRequest full{"rules", "D:\\Work\\report.docx", CopyStamp{"1.2.0", 55}, true, 4242};
    // Only fields that are set are written, in this order; take-over is the version and modified
    // number separated by a space. So an empty request writes nothing, and empty text reads back
    // as an empty request.
    EXPECT_EQ(open_request_text(full),
              "page=rules\nlocked=D:\\Work\\report.docx\ntake-over=1.2.0 55\nquit=yes\nfrom=4242\n");
    EXPECT_EQ(parse_open_request(open_request_text(full)), full);
    EXPECT_EQ(open_request_text(OpenRequest{}), "");
    EXPECT_EQ(parse_open_request(""), OpenRequest{});
}

// A copy elevated from the user's own rights takes a quit or take-over from the user's data
// folder, where any program of the user may write one, only when the process that asks has its
// user and rights; it opens the page asked for all the same.
TEST(OpenRequest, WhatARunningCopyTakes) {
    const CopyStamp self{"1.1.0", 50};
    const OpenRequest newer{"rules", "C:\\a.txt", CopyStamp{"1.2.0", 1}, true, 7};
    const OpenRequest older{"rules", {}, CopyStamp{"1.1.0", 49}, false, 7};
    EXPECT_EQ(request_to_take(newer, self), newer);
    // The take-over stamp 1.1.0/49 is older than self at 1.1.0/50. The result keeps the page and
    // the sender but drops the take-over.
    EXPECT_EQ(request_to_take(older, self), (OpenRequest{"rules", {}, {}, false, 7}));
}

TEST(OpenRequest, ParsingRules) {
    // Page names are trimmed and lower-cased; an unknown name clears the page, and the last page
    // line decides. A key must start its line and match its case. An empty locked is dropped.
    // take-over needs a version and an unsigned number separated by whitespace; "+" is allowed,
    // while "_" in the version, a sign "-" or a missing number rejects it. quit counts only as
    // exactly "yes", and from must be a number.
    const struct {
        const char* text;
        OpenRequest expected;
    } cases[] = {
        {"page= Rules \r\n", {"rules", {}, {}}},
        {"page=nowhere\n", {}},
        {" page=rules\n", {}},
        {"page=rules\npage=nowhere\n", {}},
        {"page=nowhere\npage=log\n", {"log", {}, {}}},
        {"locked=  C:\\a b\\c.txt  \n", {{}, "C:\\a b\\c.txt", {}}},
        {"locked=\n", {}},
        {"take-over=1.1.0 42\n", {{}, {}, CopyStamp{"1.1.0", 42}}},
        {"take-over= 1.1.0   +42 \n", {{}, {}, CopyStamp{"1.1.0", 42}}},
        {"take-over=1.1.0\n", {}},
        {"take-over=1.1.0 \n", {}},
        {"take-over=1.1.0 4x2\n", {}},
        {"take-over=1.1_0 42\n", {}},
        {"take-over=1.1.0 -42\n", {}},
        {"Page=rules\nLOCKED=x\n", {}},
        {"page\nrules\n", {}},
        {"quit=yes\n", {{}, {}, {}, true}},
        {"quit=no\n", {}},
        {"quit=YES\n", {}},
        {"from=17\n", {{}, {}, {}, false, 17}},
        {"from=x\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_open_request(c.text), c.expected) << c.text;
}

TEST(OpenRequest, LockedPathLimits) {
    // The limit is 32,768 characters. Below, 32,768 two-byte characters (65,536 bytes) pass, while
    // 32,769 one-byte characters do not. CR, LF and NUL reject the text. In a request, an
    // over-long locked is simply left empty.
    EXPECT_EQ(parse_request_text(std::string(32'768, 'a')), std::string(32'768, 'a'));
    EXPECT_EQ(parse_request_text(std::string(32'769, 'a')), std::nullopt);
    // Characters, not bytes, are counted.
    std::string wide;
    for (int i = 0; i < 32'768; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(parse_request_text(wide), wide);
    EXPECT_EQ(parse_request_text("a\nb"), std::nullopt);
    EXPECT_EQ(parse_request_text("a\rb"), std::nullopt);
    EXPECT_EQ(parse_request_text(std::string("a\0b", 3)), std::nullopt);
    EXPECT_EQ(parse_open_request("locked=" + std::string(32'769, 'a') + "\n").locked, std::nullopt);
}

TEST(OpenRequest, FromArguments) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(open_request_from_args(Args{"--page", "system"}), (OpenRequest{"system", {}, {}}));
    EXPECT_EQ(open_request_from_args(Args{"--page", " RULES "}), (OpenRequest{"rules", {}, {}}));
    // Two --page arguments whose first names no page give an empty request here, unlike request
    // text, where a later page line wins.
    EXPECT_EQ(open_request_from_args(Args{"--page", "nowhere", "--page", "log"}), OpenRequest{});
    // Only "--page value" as two arguments is read; the "=" form and a missing value give nothing.
    // Arguments may come in any order.
    EXPECT_EQ(open_request_from_args(Args{"--page=system"}), OpenRequest{});
    EXPECT_EQ(open_request_from_args(Args{"--page"}), OpenRequest{});
    EXPECT_EQ(open_request_from_args(Args{"--locked", "C:\\x.txt", "--page", "log"}),
              (OpenRequest{"log", "C:\\x.txt", {}}));
}

TEST(NewerCopy, VersionFirstThenProgramFileTime) {
    // Versions compare first, and the file time decides only when they tie. "1.0" ties with
    // "1.0.0", so 11 over 10 makes it newer, while equal stamps are not newer. 1.1.0 beats 1.0.0
    // whatever the times.
    const struct {
        CopyStamp self;
        CopyStamp other;
        bool newer;
    } cases[] = {
        {{"1.0.0", 10}, {"1.0.0", 10}, false},
        {{"1.0.0", 11}, {"1.0.0", 10}, true},
        {{"1.0.0", 9}, {"1.0.0", 10}, false},
        {{"1.0", 11}, {"1.0.0", 10}, true},
        {{"1.1.0", 0}, {"1.0.0", 10}, true},
        {{"1.0.0", 99}, {"1.1.0", 10}, false},
        {{"1.0.0", 99}, {"1.0.0-beta", 10}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer_copy(c.self, c.other), c.newer) << c.self.version << "/" << c.self.modified;
}

TEST(PageNames, NamesAndPages) {
    EXPECT_EQ(parse_page_name("  HARDWARE "), "hardware");
    EXPECT_EQ(parse_page_name("now"), std::nullopt);
    EXPECT_EQ(parse_page_name(""), std::nullopt);
    // page_id_from_name takes only the lower-case names parse_page_name returns, and several names
    // map to pages under other names, such as "traffic" to DiskAndNetwork.
    EXPECT_EQ(page_id_from_name("processes"), PageId::Monitor);
    EXPECT_EQ(page_id_from_name("traffic"), PageId::DiskAndNetwork);
    EXPECT_EQ(page_id_from_name("hardware"), PageId::SystemInfo);
    EXPECT_EQ(page_id_from_name("about"), PageId::About);
    EXPECT_EQ(page_id_from_name("Rules"), std::nullopt);
    // Every name a request may carry opens a page.
    for (const char* name : {"log", "rules", "about", "system", "locked", "report", "monitor", "history", "traffic",
                             "windows", "startup", "hardware", "settings", "processes"})
        EXPECT_TRUE(page_id_from_name(*parse_page_name(name)).has_value()) << name;
}
