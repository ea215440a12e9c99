// The records of the action log and the line format of actions.log.
#include "actions/log.h"

#include <gtest/gtest.h>

namespace {

LogEntry base_entry() {
    LogEntry e;
    e.id = 7;
    e.when = 133'485'408'000'000'000ULL;
    e.action = LogAction{ActionKind::End, 0};
    e.name = "Notes";
    e.image = "notes.exe";
    e.pids = {{4242, 133'485'400'000'000'000ULL}, {17, 1}};
    e.total = 3;
    e.text = "Ended Notes.";
    e.note = "It closed.";
    return e;
}

}  // namespace

TEST(LogFormat, EscapeTable) {
    struct Case {
        const char* plain;
        const char* escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"a=b,c@d", "a=b,c@d"},
        {"tab\there", "tab\\there"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"C:\\Program Files\\", "C:\\\\Program Files\\\\"},
        {"\\n is not a line end", "\\\\n is not a line end"},
        {"“Notes” …", "“Notes” …"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_log_value(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(unescape_log_value(c.escaped), c.plain) << c.escaped;
    }
    // Unescaping is lenient: an unknown escape gives the character, a trailing backslash goes.
    EXPECT_EQ(unescape_log_value("\\x\\=\\"), "x=");
}

TEST(LogFormat, ActionNames) {
    struct Case {
        ActionKind kind;
        uint32_t number;
        const char* name;
    };
    const Case cases[] = {
        {ActionKind::End, 5, "end"},
        {ActionKind::EndTree, 0, "end-tree"},
        {ActionKind::Pause, 0, "pause"},
        {ActionKind::Pause, 15, "pause:15"},
        {ActionKind::Resume, 3, "resume"},
        {ActionKind::LimitCores, 2, "limit-cores:2"},
        {ActionKind::LimitCores, 0, "limit-cores:0"},
        {ActionKind::RestoreCores, 0, "restore-cores"},
        {ActionKind::LowerPriority, 0, "lower-priority"},
        {ActionKind::RestorePriority, 0, "restore-priority"},
        {ActionKind::SafeStop, 0, "safe-stop"},
        {ActionKind::StartAgain, 0, "start-again"},
    };
    for (const Case& c : cases) EXPECT_EQ(action_name(c.kind, c.number), c.name);
    EXPECT_EQ(parse_action_name("safe-stop"), ActionKind::SafeStop);
    EXPECT_EQ(parse_action_name("Pause"), std::nullopt);
    EXPECT_EQ(parse_action_name("pause:15"), std::nullopt);
    EXPECT_EQ(parse_action_name(""), std::nullopt);
}

TEST(LogFormat, WritesFieldsInOrder) {
    LogEntry e = base_entry();
    e.until = 9;
    e.rule = 4;
    e.undo = UndoPriority{{{{4242, 5}, 32}, {{17, 1}, 64}}};
    EXPECT_EQ(write_log_line(e),
              "id=7\twhen=133485408000000000\taction=end\tname=Notes\timage=notes.exe"
              "\tpids=4242@133485400000000000,17@1\ttotal=3\ttext=Ended Notes.\tnote=It closed."
              "\tuntil=9\trule=4\tundo=priority\tundo-data=4242@5=32,17@1=64");

    LogEntry bare;
    bare.id = 1;
    bare.text = "A rule fired.";
    EXPECT_EQ(write_log_line(bare), "id=1\twhen=0\taction=\tname=\timage=\tpids=\ttotal=0\ttext=A rule fired.\tnote=");
}

// Every field and undo variant survives writing and reading back.
TEST(LogFormat, RoundTrip) {
    std::vector<LogEntry> cases;
    cases.push_back(base_entry());
    {
        LogEntry e = base_entry();
        e.action.reset();
        e.pids.clear();
        e.total = 0;
        e.note.clear();
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.name = "tab\there, line\nend, cr\r, back\\slash, a=b, x@y";
        e.text = "Ended \\\\server\\share\\tool.exe\t(again)";
        e.note = "\\";
        e.image = "=";
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.action = LogAction{ActionKind::Pause, 0};
        e.undo = UndoResume{};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.action = LogAction{ActionKind::Pause, 15};
        e.until = 133'485'417'000'000'000ULL;
        e.undo = UndoResume{};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.action = LogAction{ActionKind::LowerPriority, 0};
        e.undo = UndoPriority{{{{4242, 133'485'400'000'000'000ULL}, 0x8000}}};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.action = LogAction{ActionKind::LimitCores, 2};
        e.undo = UndoCores{{{{4242, 1}, 0xFFFF'FFFF'FFFF'FFFFULL}, {{17, 2}, 3}}};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoPriority{};  // an empty list is still priority data
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoCores{};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoStart{"C:\\Apps\\notes.exe", "\"C:\\Apps\\notes.exe\" --tab\t1", std::string("C:\\Users\\a b"),
                           true};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoStart{"C:\\notes.exe", "notes.exe", std::string(), false};  // present, empty folder
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoStart{"C:\\notes.exe", "notes.exe", std::nullopt, false};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undo = UndoStart{"C:\\notes.exe", "notes.exe", std::nullopt, true,
                           FileIdentity{0xFFFF'FFFF'FFFF'FFFFULL, 1, 0, 65'536, 133'000'000'000'000'000}};
        cases.push_back(e);
    }
    for (const RunAs& run_as : {RunAs{65534, 65534, {}}, RunAs{1000, 100, {4, 27, 0xFFFF'FFFFu}}}) {
        LogEntry e = base_entry();
        e.undo = UndoStart{"/usr/bin/notes", "notes", std::nullopt, false, std::nullopt, run_as};
        cases.push_back(e);
    }
    {
        // A startup change: no action, the three texts as the startup code wrote them.
        LogEntry e = base_entry();
        e.action.reset();
        e.undo = UndoChange{ChangeKind::Off, "startup", "run|HKCU|Notes", "on\tenabled"};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.action.reset();
        e.undo = UndoChange{ChangeKind::Unpin, "window", "-65432|4242", ""};
        cases.push_back(e);
    }
    {
        LogEntry e = base_entry();
        e.undoes = 3;
        e.error = 5;
        e.rule = 0xFFFF'FFFF'FFFF'FFFFULL;
        e.id = largest_line_id;  // the largest id an entry can have
        e.total = 0xFFFF'FFFFu;
        cases.push_back(e);
    }
    for (const LogEntry& e : cases) {
        const std::string line = write_log_line(e);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        const auto back = parse_log_line(line);
        ASSERT_TRUE(back.has_value()) << line;
        EXPECT_EQ(*back, e) << line;
    }
}

// Lines that are read differently from how they look, or not at all.
TEST(LogFormat, ParseEdgeCases) {
    const std::string head = "id=7\ttext=T";
    struct Case {
        std::string line;
        bool kept;
        std::optional<LogAction> action;
    };
    const Case cases[] = {
        {head + "\taction=", true, std::nullopt},
        {head + "\taction=pause", true, LogAction{ActionKind::Pause, 0}},
        {head + "\taction=pause:+15", true, LogAction{ActionKind::Pause, 15}},
        {head + "\taction=limit-cores:0", true, std::nullopt},
        {head + "\taction=limit-cores", true, std::nullopt},
        {head + "\taction=limit-cores:3", true, LogAction{ActionKind::LimitCores, 3}},
        // Only a pause and a core limit carry a number; another action's reads as none, as written.
        {head + "\taction=resume:3", true, LogAction{ActionKind::Resume, 0}},
        {head + "\taction=start-again:1", true, LogAction{ActionKind::StartAgain, 0}},
        {head + "\taction=Resume", true, std::nullopt},
        {head + "\taction=pause:x", true, std::nullopt},
        {head + "\taction=pause:", true, std::nullopt},
        {head + "\taction=pause:4294967296", true, std::nullopt},
        {head + "\taction=reboot", true, std::nullopt},
        {"id=+7\ttext=T", true, std::nullopt},
        {"id=0\ttext=T", false, std::nullopt},
        {"id=\ttext=T", false, std::nullopt},
        {"id=-7\ttext=T", false, std::nullopt},
        {"id=+\ttext=T", false, std::nullopt},
        {"id=7 \ttext=T", false, std::nullopt},
        {"id=18446744073709551616\ttext=T", false, std::nullopt},
        // No id would follow the largest number of 64 bits: damaged, as id 0 is.
        {"id=18446744073709551615\ttext=T", false, std::nullopt},
        {"id=18446744073709551614\ttext=T", true, std::nullopt},
        {"id=7", false, std::nullopt},
        {"id=7\ttext=", false, std::nullopt},
        {head + "\t", false, std::nullopt},
        {"id=7\t\ttext=T", false, std::nullopt},
        {head + "\tnote", false, std::nullopt},
        {head + "\ttotal=4294967296", false, std::nullopt},
        {head + "\terror=-1", false, std::nullopt},
        {head + "\twhen=1e5", false, std::nullopt},
        {head + "\tpids=1@2,x@3", false, std::nullopt},
        {head + "\tpids=1@", false, std::nullopt},
        {head + "\tpids=12", false, std::nullopt},
        {head + "\tpids=4294967296@1", false, std::nullopt},
        {head + "\tundo=priority\tundo-data=1@2=x", false, std::nullopt},
        {head + "\tundo=cores\tundo-data=1@2", false, std::nullopt},
        {head + "\tunknown=\\x\tfuture-key=1", true, std::nullopt},
        {"# Varnoke action log. One action per line. Written by Varnoke; safe to delete.", false, std::nullopt},
        {"#id=7\ttext=T", false, std::nullopt},
        {"", false, std::nullopt},
        {"\r\n", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto e = parse_log_line(c.line);
        ASSERT_EQ(e.has_value(), c.kept) << c.line;
        if (e) {
            EXPECT_EQ(e->action, c.action) << c.line;
        }
    }
}

TEST(LogFormat, ParseFieldDetails) {
    // The value keeps every "=" after the first; a later key replaces an earlier one.
    auto e = parse_log_line("id=3\ttext=a=b=c\ttext=second=1\tnote=x\r\n\r");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, 3u);
    EXPECT_EQ(e->text, "second=1");
    EXPECT_EQ(e->note, "x");

    // Empty pieces of a pids list are skipped.
    e = parse_log_line("id=3\ttext=t\tpids=,1@2,,3@+4,");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->pids, (std::vector<ProcessId>{{1, 2}, {3, 4}}));

    // A start undo without a command line, or an unknown undo kind, is no undo.
    e = parse_log_line("id=3\ttext=t\tundo=start\tpath=C:\\\\a.exe\tcmd=");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoNone{}));
    e = parse_log_line("id=3\ttext=t\tundo=teleport");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoNone{}));

    // admin is true only for "1"; undo-data may be absent.
    e = parse_log_line("id=3\ttext=t\tundo=start\tpath=p\tcmd=c\tadmin=yes");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoStart{"p", "c", std::nullopt, false}));
    // A file identity is five numbers; anything else, like a line without one, leaves it unknown.
    for (const char* file : {"1:2:3:4", "1:2:3:4:5:6", "1:2:x:4:5", "1::3:4:5", ""}) {
        e = parse_log_line(std::string("id=3\ttext=t\tundo=start\tpath=p\tcmd=c\tadmin=1\tfile=") + file);
        ASSERT_TRUE(e) << file;
        EXPECT_EQ(e->undo, UndoData(UndoStart{"p", "c", std::nullopt, true})) << file;
    }
    // The user it ran as is "uid:gid:groups"; anything else leaves it unknown.
    for (const char* run_as : {"1:2", "1:2:3,", "x:2:", "1:2:3,,4", "1:2:-3", "4294967296:2:", ""}) {
        e = parse_log_line(std::string("id=3\ttext=t\tundo=start\tpath=p\tcmd=c\trun-as=") + run_as);
        ASSERT_TRUE(e) << run_as;
        EXPECT_EQ(e->undo, UndoData(UndoStart{"p", "c", std::nullopt, false})) << run_as;
    }
    e = parse_log_line("id=3\ttext=t\tundo=start\tpath=p\tcmd=c\trun-as=7:8:");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoStart{"p", "c", std::nullopt, false, std::nullopt, RunAs{7, 8, {}}}));
    e = parse_log_line("id=3\ttext=t\tundo=start\tpath=p\tcmd=c\tadmin=1\tfile=1:2:3:4:5");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoStart{"p", "c", std::nullopt, true, FileIdentity{1, 2, 3, 4, 5}}));
    e = parse_log_line("id=3\ttext=t\tundo=cores");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoCores{}));

    // A change needs a known kind and a target.
    e = parse_log_line("id=3\ttext=t\tundo=change\tchange=sideways\twhat=startup\ttarget=x");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoNone{}));
    e = parse_log_line("id=3\ttext=t\tundo=change\tchange=on\twhat=startup\ttarget=");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoNone{}));
    e = parse_log_line("id=3\ttext=t\tundo=change\tchange=on\ttarget=k");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->undo, UndoData(UndoChange{ChangeKind::On, "", "k", ""}));
}

TEST(LogFormat, ParseTextSortsAndKeepsTheFirstLineOfAnId) {
    const std::string text =
        "# Varnoke action log. One action per line. Written by Varnoke; safe to delete.\r\n"
        "id=5\ttext=five, first\r\n"
        "id=2\ttext=two\n"
        "garbage line\r\n"
        "\n"
        "id=5\ttext=five, second\n"
        "id=11\ttext=Ended caf\xe9.\tname=caf\xe9\timage=caf\xe9\taction=end\tundo=start\tpath=/opt/caf\xe9\t"
        "cmd=/opt/caf\xe9 --\xff\tfolder=/home/\xe9\n"
        "id=9\ttext=bad \xff\xfe bytes";  // no LF at the end
    const LogText read = read_log_text(text);
    const std::vector<LogEntry>& entries = read.entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 2u);
    EXPECT_EQ(entries[1].text, "five, first");
    EXPECT_EQ(entries[2].text, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
    // What names a program or its file keeps its bytes (Latin-1 on Linux), so Start again finds
    // the file; the headline is made valid.
    const LogEntry& latin = entries[3];
    EXPECT_EQ(latin.text, "Ended caf\xEF\xBF\xBD.");
    EXPECT_EQ(latin.name, "caf\xe9");
    EXPECT_EQ(latin.image, "caf\xe9");
    EXPECT_EQ(latin.undo, UndoData(UndoStart{"/opt/caf\xe9", "/opt/caf\xe9 --\xff", "/home/\xe9"}));
    // The later line of id 5 is kept as it is, where it stood, not dropped; a kept line keeps its
    // CR through a rewrite.
    EXPECT_EQ(read.unreadable,
              (std::vector<UnreadableLogLine>{{5, "garbage line\r"}, {5, "id=5\ttext=five, second"}}));
    const std::string rewritten = log_file_text(read.entries, read.unreadable);
    EXPECT_NE(rewritten.find("\ngarbage line\r\n"), std::string::npos) << rewritten;
    const LogText again = read_log_text(rewritten);
    EXPECT_EQ(again.entries, read.entries);
    EXPECT_EQ(again.unreadable, read.unreadable);
    EXPECT_TRUE(read_log_text("").entries.empty());
}

// What a line holds that this version does not take (an action or undo of another version, the
// fields an undo read does not use, a key it does not know, a value escaped otherwise or with
// bytes that are not UTF-8) is written back as read, while the entry goes by what it took: no
// action, no undo.
TEST(LogFormat, ValuesNotTakenAreWrittenBackAsRead) {
    const std::string head = "id=5\twhen=9\t";
    const std::string tail = "\tname=Notes\timage=notes.exe\tpids=\ttotal=1\ttext=Did it.\tnote=";
    struct Case {
        std::string line;
        std::vector<std::string> kept;  // fields written back as read
        bool action;                    // an action taken
        bool undo;                      // an undo taken
    };
    const Case cases[] = {
        {head + "action=hibernate" + tail, {"action=hibernate"}, false, false},
        {head + "action=limit-cores:0" + tail, {"action=limit-cores:0"}, false, false},
        {head + "action=pause" + tail + "\tundo=suspend-v2\tundo-data=4242@1=frozen", {"undo=suspend-v2", "undo-data=4242@1=frozen"},
         true, false},
        // A start whose command was empty: nothing to undo, and every field of it kept.
        {head + "action=end" + tail + "\tundo=start\tpath=C:\\\\a.exe\tcmd=\tfolder=\tfile=1:2:3:4:5",
         {"undo=start", "path=C:\\\\a.exe", "cmd=", "folder=", "file=1:2:3:4:5"}, true, false},
        // A start taken, with a file identity and an administrator flag of another form.
        {head + "action=end" + tail + "\tundo=start\tpath=a\tcmd=a\tfile=volume-7\tadmin=yes\trun-as=root",
         {"file=volume-7", "admin=yes", "run-as=root"}, true, true},
        {head + "action=end" + tail + "\tundo=resume\tpath=a\tchange=on", {"path=a", "change=on"}, true, true},
        {head + "action=end" + tail + "\tnote2=\\qx\tcol\xffour=a\xfe\\tb\tundoes=0",
         {"note2=\\qx", "col\xffour=a\xfe\\tb", "undoes=0"}, true, false},
    };
    for (const Case& c : cases) {
        const std::optional<LogEntry> entry = parse_log_line(c.line);
        ASSERT_TRUE(entry) << c.line;
        EXPECT_EQ(entry->kept_fields, c.kept) << c.line;
        EXPECT_EQ(entry->action.has_value(), c.action) << c.line;
        EXPECT_EQ(has_undo(entry->undo), c.undo) << c.line;
        const std::string written = write_log_line(*entry);
        for (const std::string& field : c.kept)
            EXPECT_NE(("\t" + written + "\t").find("\t" + field + "\t"), std::string::npos) << written;
        EXPECT_EQ(parse_log_line(written), entry) << written;
        EXPECT_EQ(write_log_line(*parse_log_line(written)), written);
    }
    // The action kept stands where the action is written.
    EXPECT_TRUE(write_log_line(*parse_log_line(cases[0].line)).starts_with("id=5\twhen=9\taction=hibernate\tname="));
    // An earlier field of a key gives way to the later one, as reading takes it.
    const std::optional<LogEntry> twice = parse_log_line(head + "action=hibernate\taction=end" + tail);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->kept_fields.empty());
}

// Comment lines are kept in their places among the entries; the header is written once.
TEST(LogFormat, CommentLinesKeepTheirPlaces) {
    const std::string one = write_log_line(base_entry());
    LogEntry second = base_entry();
    second.id = 9;
    const std::string two = write_log_line(second);
    const std::string text = std::string(log_header) + "\n# kept before\n" + one + "\n# between\n" + two + "\n# at the end\n";
    const LogText read = read_log_text(text);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.unreadable, (std::vector<UnreadableLogLine>{
                                   {0, "# kept before", true}, {7, "# between", true}, {9, "# at the end", true}}));
    EXPECT_EQ(log_file_text(read.entries, read.unreadable), text);
    EXPECT_EQ(last_log_id(read.entries, {{0, "#\tid=99", true}}), 9u);
}
