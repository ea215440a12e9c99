#include "startup/startup_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace {

StartupItem entry(const char* id, const char* name, StartupKind kind, bool on = true) {
    StartupItem item;
    item.id = id;
    item.name = name;
    item.kind = kind;
    item.on = on;
    return item;
}

const CardLibrary& cards() {
    static const CardLibrary library = [] {
        Result<CardLibrary> parsed = parse_card_text(R"([[card]]
exe = ["guard.exe"]
name = "Guard"
what = "Keeps watch over the PC."
end = "never"
)");
        return parsed.ok() ? std::move(*parsed) : CardLibrary{};
    }();
    return library;
}

std::vector<std::string> names(const StartupPageModel& model) {
    std::vector<std::string> out;
    for (const StartupRow& row : model.entries) out.push_back(std::to_string(row.kind) + " " + row.name);
    return out;
}

}  // namespace

TEST(StartupPage, EmptyList) {
    StartupPageState state;
    ASSERT_TRUE(startup_read_finished(state, {}, 1.0));
    const StartupPageModel model = startup_page_model(state, {}, cards(), false, true);
    EXPECT_TRUE(model.entries.empty());
    EXPECT_EQ(model.count_text, "Nothing but Windows starts by itself.");
    EXPECT_EQ(model.windows_own_label, "Show Windows' own (0)");
    EXPECT_EQ(model.notice, "Off leaves it installed; the action log turns it back on.");
    EXPECT_TRUE(model.windows_own_offered);
    // A system without the lists (Linux) says so instead of speaking of Windows, and offers none
    // of Windows' own.
    const StartupPageModel without = startup_page_model(state, {}, cards(), false, true, false);
    EXPECT_EQ(without.count_text, "This system has no startup list that Varnoke reads.");
    EXPECT_FALSE(without.windows_own_offered);
}

// Until the first read delivers its list the header has no count and no label; a switch that
// clears the read time later does not bring that back.
TEST(StartupPage, HeaderTextsWaitForTheFirstList) {
    struct Case {
        const char* what;
        std::function<void(StartupPageState&)> step;
        bool reading;
        const char* count_text;
        const char* label;
    };
    StartupPageState state;
    const std::vector<Case> cases = {
        {"never read", [](StartupPageState&) {}, false, "", ""},
        {"first read runs", [](StartupPageState& s) { ASSERT_TRUE(startup_read_requested(s)); }, true, "", ""},
        {"second request while it runs", [](StartupPageState& s) { EXPECT_FALSE(startup_read_requested(s)); }, true,
         "", ""},
        {"stale result dropped",
         [](StartupPageState& s) { EXPECT_FALSE(startup_read_finished(s, {entry("a", "A", StartupKind::RunUser)}, 1.0)); },
         false, "", ""},
        {"read again", [](StartupPageState& s) { ASSERT_TRUE(startup_read_requested(s)); }, true, "", ""},
        {"list delivered",
         [](StartupPageState& s) { EXPECT_TRUE(startup_read_finished(s, {entry("a", "A", StartupKind::RunUser)}, 2.0)); },
         false, "1 program starts by itself.", "Show Windows' own (0)"},
        {"read time cleared by a switch", [](StartupPageState& s) { s.read_at.reset(); }, false,
         "1 program starts by itself.", "Show Windows' own (0)"},
        {"reading again", [](StartupPageState& s) { ASSERT_TRUE(startup_read_requested(s)); }, true,
         "1 program starts by itself.", "Show Windows' own (0)"},
    };
    for (const Case& c : cases) {
        c.step(state);
        const StartupPageModel model = startup_page_model(state, {}, cards(), false, true);
        EXPECT_EQ(model.reading, c.reading) << c.what;
        EXPECT_EQ(model.count_text, c.count_text) << c.what;
        EXPECT_EQ(model.windows_own_label, c.label) << c.what;
        EXPECT_FALSE(model.notice.empty()) << c.what;
    }
}

TEST(StartupPage, GroupsCountsAndSummary) {
    StartupPageState state;
    StartupItem own = entry("service|Audio", "Audio", StartupKind::Service);
    own.windows_own = true;
    state.items = {entry("a", "Zed", StartupKind::RunUser), entry("b", "Alpha.lnk", StartupKind::FolderUser),
                   entry("c", "Off one", StartupKind::RunUser, false), entry("service|S", "Sync", StartupKind::Service),
                   own};
    state.listed = true;
    StartupPageModel model = startup_page_model(state, {}, cards(), false, true);
    EXPECT_EQ(names(model), (std::vector<std::string>{"0 Starts when you sign in (3)", "1 Alpha", "1 Off one", "1 Zed",
                                                      "0 Services that start with Windows (1)", "1 Sync"}));
    EXPECT_EQ(model.count_text, "3 programs start by themselves, besides Windows' own.");
    EXPECT_EQ(model.windows_own_label, "Show Windows' own (1)");
    EXPECT_FALSE(model.show_windows_own);

    state.show_windows_own = true;
    state.loading = true;
    model = startup_page_model(state, {}, cards(), false, true);
    EXPECT_EQ(model.entries.size(), 8u);
    EXPECT_EQ(model.entries[6].name, "Part of Windows (1)");
    EXPECT_EQ(model.entries[7].location, "Service, starts with Windows");
    EXPECT_FALSE(model.entries[7].switchable);
    EXPECT_TRUE(model.reading);
    EXPECT_EQ(model.notice, "Reading the list again.");
    EXPECT_EQ(model.count_text, "3 programs start by themselves, besides Windows' own.");

    // Without Windows' own entries the count sets nothing apart from them.
    state.items = {entry("a", "Zed", StartupKind::RunUser), entry("c", "Off", StartupKind::RunUser, false)};
    EXPECT_EQ(startup_page_model(state, {}, cards(), false, true).count_text, "1 program starts by itself.");
    state.items.push_back(own);
    EXPECT_EQ(startup_page_model(state, {}, cards(), false, true).count_text,
              "1 program starts by itself, besides Windows' own.");
    state.items = {entry("a", "Zed", StartupKind::RunUser), entry("b", "Alpha.lnk", StartupKind::FolderUser)};
    EXPECT_EQ(startup_page_model(state, {}, cards(), false, true).count_text, "2 programs start by themselves.");
    EXPECT_EQ(startup_page_model(state, {}, cards(), true, true).notice,
              "Test mode: only entries under the test key can change.");
}

TEST(StartupPage, NotesInRuleOrder) {
    struct Case {
        StartupItem item;
        bool test_mode;
        bool admin;
        const char* note;
    };
    StartupItem own = entry("x", "Varnoke", StartupKind::RunUser);
    own.windows_own = true;
    const Case cases[] = {
        {own, false, false, "Part of Windows. Varnoke leaves it alone."},
        {entry("x", "VARNOKE", StartupKind::RunUser), false, false,
         "This is Varnoke. Turn it on or off with Start with Windows in Settings or on the History page."},
        {entry("x", "VARNOKE", StartupKind::RunUser), true, false, ""},
        {entry("x", "Varnoke", StartupKind::RunMachine), false, true, ""},
        {entry("x", "Setup", StartupKind::RunOnceUser), true, false,
         "It runs once at the next sign-in, then Windows removes it."},
        {entry("x", "Setup", StartupKind::RunOnceMachine), false, true,
         "It runs once at the next sign-in, then Windows removes it."},
        {entry("x", "Chat", StartupKind::FolderUser), true, true,
         "Shown only. Varnoke is in test mode and changes nothing outside its test key."},
        {entry("x", "Chat", StartupKind::RunMachine), true, false,
         "Shown only. Varnoke is in test mode and changes nothing outside its test key."},
        {entry("x", "Chat", StartupKind::RunMachine32), false, false, "Only administrators can change this one."},
        {entry("x", "Chat", StartupKind::FolderCommon), false, false, "Only administrators can change this one."},
        {entry("x", "Chat", StartupKind::Service), false, false, "Only administrators can change this one."},
        {entry("x", "Chat", StartupKind::Task), false, false, ""},
        {entry("x", "Chat", StartupKind::Service), false, true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup_entry_note(c.item, c.test_mode, c.admin), c.note) << c.item.name << " " << c.test_mode;
    }
}

TEST(StartupPage, EntryRows) {
    StartupPageState state;
    StartupItem machine = entry("m", "Chat", StartupKind::RunMachine);
    machine.company = "Quemby Ltd";
    machine.file = "C:\\Apps\\Chat.exe";
    machine.description = "Chat for teams";  // contains the display name: not shown
    StartupItem guard = entry("g", "Guard", StartupKind::RunUser);
    guard.file = "C:\\Tools\\guard.exe";
    guard.company = "TODO: company";
    StartupItem task = entry("task|\\T", "Helper - S-1-5-21-1-2-3", StartupKind::Task);
    task.at_boot = true;
    task.description = "Background updates";
    StartupItem once = entry("runonce-user|Setup", "Setup", StartupKind::RunOnceUser);
    once.company = "  ";
    StartupItem delayed = entry("service|D", "\xC3\xA9t\xC3\xA9 sync", StartupKind::Service);
    delayed.delayed = true;
    delayed.file = "C:\\Sync\\Sync.exe";
    state.items = {machine, guard, task, once, delayed};
    state.switching = {"task|\\T"};
    const RunningMemory running = {{"c:\\apps\\chat.exe", 120 * 1024 * 1024}, {"c:\\sync\\sync.exe", std::nullopt}};

    const StartupPageModel model = startup_page_model(state, running, cards(), false, false);
    auto row = [&](const std::string& id) {
        for (const StartupRow& r : model.entries) {
            if (r.kind == 1 && r.id == id) return r;
        }
        return StartupRow{};
    };
    const StartupRow chat = row("m");
    EXPECT_EQ(chat.location, "At sign-in, for everyone \xC2\xB7 Quemby Ltd \xC2\xB7 Needs administrator rights");
    EXPECT_EQ(chat.maker, "");
    EXPECT_EQ(chat.running, "Running now, 120 MB");
    EXPECT_FALSE(chat.switchable);
    EXPECT_EQ(chat.initial, "C");
    EXPECT_FALSE(chat.has_icon);

    const StartupRow guard_row = row("g");
    EXPECT_EQ(guard_row.location, "At sign-in, for you");
    EXPECT_EQ(guard_row.maker, "Keeps watch over the PC.");
    EXPECT_TRUE(guard_row.switchable);
    EXPECT_EQ(guard_row.running, "");

    const StartupRow task_row = row("task|\\T");
    EXPECT_EQ(task_row.name, "Helper");
    EXPECT_EQ(task_row.location, "Scheduled task, when Windows starts");
    EXPECT_EQ(task_row.maker, "Background updates");
    EXPECT_FALSE(task_row.switchable);  // its change runs

    EXPECT_EQ(row("runonce-user|Setup").location,
              "Once, at the next sign-in \xC2\xB7 It runs once at the next sign-in, then Windows removes it.");
    const StartupRow service_row = row("service|D");
    EXPECT_EQ(service_row.location, "Service, starts shortly after Windows \xC2\xB7 Needs administrator rights");
    EXPECT_EQ(service_row.initial, "\xC3\x89");
    // A program whose memory the system did not give (Wine) is not said to hold none.
    EXPECT_EQ(service_row.running, "Running now, memory not known");

    // In test mode the test-mode note adds nothing to the caption.
    StartupPageState test_state;
    test_state.items = {machine};
    EXPECT_EQ(startup_page_model(test_state, {}, cards(), true, false).entries[1].location,
              "At sign-in, for everyone \xC2\xB7 Quemby Ltd");
}

TEST(StartupPage, QuestionAndNoticeRowsUnderTheirEntry) {
    StartupPageState state;
    StartupItem guard = entry("g", "Guard", StartupKind::RunUser);
    guard.file = "C:\\Tools\\guard.exe";
    state.items = {entry("a", "Alpha", StartupKind::RunUser), guard, entry("z", "Zed", StartupKind::RunUser)};

    // Turning off an entry whose card says never asks first; a second request is the yes.
    EXPECT_EQ(startup_entry_toggled(state, "g", false, cards(), false, true), StartupToggle::Ask);
    EXPECT_EQ(state.pending_confirm, "g");
    StartupPageModel model = startup_page_model(state, {}, cards(), false, true);
    EXPECT_EQ(names(model), (std::vector<std::string>{"0 Starts when you sign in (3)", "1 Alpha", "1 Guard", "2 ",
                                                      "1 Zed"}));
    EXPECT_EQ(model.entries[3].maker, "Varnoke's advice is to leave it on. Turn it off anyway?");
    EXPECT_EQ(model.entries[3].id, "g");
    EXPECT_EQ(startup_entry_toggled(state, "g", false, cards(), false, true), StartupToggle::Switch);
    EXPECT_EQ(state.pending_confirm, std::nullopt);

    // Turning it on never asks.
    EXPECT_EQ(startup_entry_toggled(state, "g", true, cards(), false, true), StartupToggle::Switch);

    state.notice = StartupNotice{"a", "Done.", false};
    model = startup_page_model(state, {}, cards(), false, true);
    EXPECT_EQ(names(model),
              (std::vector<std::string>{"0 Starts when you sign in (3)", "1 Alpha", "3 Done.", "1 Guard", "1 Zed"}));
    EXPECT_EQ(model.entries[2].id, "a");
}

TEST(StartupPage, ToggleRefusals) {
    StartupPageState state;
    StartupItem own = entry("own", "Audio", StartupKind::RunMachine);
    own.windows_own = true;
    state.items = {own, entry("me", "varnoke", StartupKind::RunUser), entry("once", "Setup", StartupKind::RunOnceUser),
                   entry("hk", "Tool", StartupKind::RunMachine), entry("ok", "Chat", StartupKind::RunUser)};
    struct Case {
        const char* id;
        bool test_mode;
        bool admin;
        StartupToggle result;
        const char* notice;
    };
    const Case cases[] = {
        {"own", false, true, StartupToggle::Refused, "Part of Windows. Varnoke leaves it alone."},
        {"me", false, true, StartupToggle::Refused,
         "This is Varnoke. Turn it on or off with Start with Windows in Settings or on the History page."},
        {"me", true, true, StartupToggle::Switch, ""},
        {"once", false, true, StartupToggle::Refused, "It runs once at the next sign-in, then Windows removes it."},
        {"hk", true, true, StartupToggle::Refused,
         "Shown only. Varnoke is in test mode and changes nothing outside its test key."},
        {"hk", false, false, StartupToggle::Refused, "Only administrators can change this one."},
        {"hk", false, true, StartupToggle::Switch, ""},
        {"ok", false, false, StartupToggle::Switch, ""},
        {"missing", false, true, StartupToggle::Ignore, ""},
    };
    for (const Case& c : cases) {
        state.notice.reset();
        EXPECT_EQ(startup_entry_toggled(state, c.id, true, cards(), c.test_mode, c.admin), c.result) << c.id;
        EXPECT_EQ(state.notice ? state.notice->text : "", c.notice) << c.id;
    }

    // A switch on its way ignores another flip and keeps the notice.
    state.switching = {"ok"};
    state.notice = StartupNotice{"hk", "x", true};
    EXPECT_EQ(startup_entry_toggled(state, "ok", false, cards(), false, true), StartupToggle::Ignore);
    EXPECT_TRUE(state.notice.has_value());
}

TEST(StartupPage, ConfirmationAnswers) {
    StartupPageState state;
    state.items = {entry("g", "Guard", StartupKind::RunUser)};
    EXPECT_EQ(startup_entry_confirmed(state, "g", true), StartupToggle::Ignore);  // nothing asked
    state.pending_confirm = "g";
    EXPECT_EQ(startup_entry_confirmed(state, "other", true), StartupToggle::Ignore);
    EXPECT_EQ(state.pending_confirm, "g");
    EXPECT_EQ(startup_entry_confirmed(state, "g", false), StartupToggle::Refresh);
    EXPECT_EQ(state.pending_confirm, std::nullopt);
    state.pending_confirm = "g";
    EXPECT_EQ(startup_entry_confirmed(state, "g", true), StartupToggle::Switch);
    state.pending_confirm = "gone";
    EXPECT_EQ(startup_entry_confirmed(state, "gone", true), StartupToggle::Refresh);
}

TEST(StartupPage, OneReadAtATime) {
    StartupPageState state;
    EXPECT_TRUE(startup_read_requested(state));
    EXPECT_FALSE(startup_read_requested(state));  // asks for one more read
    EXPECT_FALSE(startup_read_requested(state));
    EXPECT_FALSE(startup_read_finished(state, {entry("old", "Old", StartupKind::RunUser)}, 10.0));
    EXPECT_TRUE(state.items.empty());  // the stale result is dropped
    EXPECT_FALSE(state.loading);
    EXPECT_TRUE(startup_read_requested(state));
    EXPECT_TRUE(startup_read_finished(state, {entry("new", "New", StartupKind::RunUser)}, 11.0));
    ASSERT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.items[0].id, "new");
    EXPECT_EQ(state.read_at, 11.0);
    EXPECT_FALSE(state.loading || state.reread);
}

TEST(StartupPage, SwitchBeginsAndComesBack) {
    const StartupKeys test = startup_key_paths("Software\\VarnokeTest");
    StartupPageState state;
    StartupItem user = entry("approved|HKCU|Software\\VarnokeTest\\StartupApproved\\Run|Chat", "Chat",
                             StartupKind::RunUser);
    user.file = "C:\\Apps\\chat.exe";
    const StartupItem machine = entry("m", "Tool", StartupKind::RunMachine);
    state.items = {user, machine};
    state.read_at = 5.0;

    // Outside the test key: the notice says so and nothing starts.
    EXPECT_EQ(startup_switch_begin(state, machine, test), std::nullopt);
    EXPECT_EQ(state.notice->text, "Test mode: Varnoke changes nothing outside its test key.");
    EXPECT_TRUE(state.switching.empty());
    EXPECT_EQ(startup_switch_begin(state, entry("runonce-user|S", "S", StartupKind::RunOnceUser), test), std::nullopt);

    const std::optional<StartupTarget> target = startup_switch_begin(state, user, test);
    ASSERT_TRUE(target);
    EXPECT_EQ(state.switching, std::vector<std::string>{user.id});

    ActionLog log;
    startup_switch_finished(state, log, user, *target, false, {StateMissing{}, 0}, false, 42);
    EXPECT_TRUE(state.switching.empty());
    EXPECT_FALSE(state.items[0].on);
    EXPECT_EQ(state.read_at, std::nullopt);
    EXPECT_EQ(state.notice, (StartupNotice{user.id,
                                           "It will not start by itself. You can still start it yourself, and nothing is "
                                           "removed.",
                                           false}));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].when, 42u);
    EXPECT_EQ(log.entries[0].image, "chat.exe");
    EXPECT_EQ(log.entries[0].undo, UndoData(UndoChange{ChangeKind::On, "startup", user.id, "none"}));

    state.switching = {user.id};
    startup_switch_finished(state, log, user, *target, true, {ApprovedBytes{approval_off_value(1)}, 0}, false, 43);
    EXPECT_TRUE(state.items[0].on);
    EXPECT_EQ(state.notice->text, "Done.");

    startup_switch_finished(state, log, user, *target, false, {std::nullopt, 2}, false, 44);
    EXPECT_TRUE(state.items[0].on);
    EXPECT_EQ(state.notice, (StartupNotice{user.id, "It is no longer there. The list is read again.", true}));
    EXPECT_EQ(log.entries.back().error, 2u);
    EXPECT_FALSE(has_undo(log.entries.back().undo));
}

TEST(StartupPage, RunningMemoryByPath) {
    Snapshot snapshot;
    auto process = [](const char* path, std::optional<uint64_t> bytes) {
        ProcessInfo p;
        auto facts = std::make_shared<ProcessFacts>();
        if (path) facts->image_path = path;
        p.facts = facts;
        p.private_bytes = bytes.value_or(0);
        p.memory_known = bytes.has_value();
        return p;
    };
    AppGroup app;
    // Figures that were not read add nothing; a path with none read has no figure.
    app.members = {process("C:\\Apps\\Chat.exe", 100), process("c:\\apps\\chat.EXE", 50),
                   process("C:\\Apps\\Chat.exe", std::nullopt), process(nullptr, 7),
                   process("C:\\Apps\\Guard.exe", std::nullopt)};
    snapshot.apps = {app};
    EXPECT_EQ(startup_running_memory(snapshot),
              (RunningMemory{{"c:\\apps\\chat.exe", 150}, {"c:\\apps\\guard.exe", std::nullopt}}));
}
