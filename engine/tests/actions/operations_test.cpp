// Which processes an action reaches, which one is started again, and the plain rules under the
// operations (core masks, priority steps, windows to close).
#include "actions/operations.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

ProcessInfo process(uint32_t pid, uint64_t start, uint32_t parent, std::string name = "app.exe",
                    std::optional<std::string> path = "C:\\Apps\\app.exe",
                    std::optional<std::string> command_line = "\"C:\\Apps\\app.exe\"") {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = start;
    p.parent_pid = parent;
    p.name = name;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = std::move(name);
    facts->image_path = std::move(path);
    facts->command_line = std::move(command_line);
    p.facts = std::move(facts);
    return p;
}

AppGroup line(std::string key, uint32_t lead, std::vector<ProcessInfo> members) {
    AppGroup g;
    g.key = std::move(key);
    g.name = g.key;
    g.lead_pid = lead;
    g.members = std::move(members);
    return g;
}

// An editor (10) that started a spell checker (11, which started 12) and a viewer that forms
// its own line (30); 13 claims 10 as its parent but started before it (a reused pid). A shell
// (1) in no app line started the editor.
std::vector<AppGroup> editor_pc() {
    return {
        line("card:editor", 10,
             {process(10, 100, 1, "editor.exe"), process(11, 110, 10, "spell.exe"), process(12, 120, 11, "dict.exe"),
              process(13, 90, 10, "old.exe")}),
        line("c:\\apps\\viewer.exe", 30, {process(30, 130, 10, "viewer.exe"), process(31, 131, 30, "viewer.exe")}),
    };
}

std::vector<uint32_t> pids_of(const std::vector<ProcessId>& ids) {
    std::vector<uint32_t> pids;
    for (const ProcessId& id : ids) pids.push_back(id.pid);
    return pids;
}

}  // namespace

TEST(TreeWalk, StaysInTheLineAndSkipsReusedPids) {
    const std::vector<AppGroup> lines = editor_pc();
    struct Case {
        std::vector<ProcessId> roots;
        std::vector<uint32_t> walk;
    };
    const Case cases[] = {
        // 13 is older than 10, and 30 lies in another line.
        {{{10, 100}}, {10, 11, 12}},
        {{{11, 110}}, {11, 12}},
        {{{30, 130}}, {30, 31}},
        // Roots keep their order and are not repeated; a grandchild that is also a root comes once.
        {{{12, 120}, {10, 100}, {12, 120}}, {12, 10, 11}},
        // A root in no line takes no children; an identity whose start time differs is no member.
        {{{1, 50}}, {1}},
        {{{10, 99}}, {10}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pids_of(collect_descendants(lines, c.roots)), c.walk);

    // A process whose own pid is its parent pid is not its own child.
    const std::vector<AppGroup> looped = {line("x", 5, {process(5, 1, 5)})};
    EXPECT_EQ(pids_of(collect_descendants(looped, {{5, 1}})), (std::vector<uint32_t>{5}));
}

TEST(TreeWalk, TargetsByKind) {
    const std::vector<AppGroup> lines = editor_pc();
    const AppGroup& editor = lines[0];
    const ProcessInfo* spell = &editor.members[1];
    struct Case {
        ActionKind kind;
        const ProcessInfo* member;
        std::vector<uint32_t> pids;
    };
    const Case cases[] = {
        // A whole line's end: its members, then what they started in the line (nothing new here).
        {ActionKind::End, nullptr, {10, 11, 12, 13}},
        {ActionKind::End, spell, {11}},
        {ActionKind::EndTree, spell, {11, 12}},
        {ActionKind::EndTree, nullptr, {10, 11, 12}},  // from the line's first member only
        {ActionKind::Pause, nullptr, {10, 11, 12, 13}},
        {ActionKind::SafeStop, spell, {11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pids_of(target_tree_identities(editor, c.member, c.kind, lines)), c.pids) << static_cast<int>(c.kind);

    // A line whose member started a process the grouping put in the same line, listed later.
    std::vector<AppGroup> grown = lines;
    grown[0].members = {process(11, 110, 10, "spell.exe")};
    grown.push_back(line("card:editor", 40, {process(40, 140, 11, "dict.exe")}));
    EXPECT_EQ(pids_of(target_tree_identities(grown[0], nullptr, ActionKind::End, grown)),
              (std::vector<uint32_t>{11, 40}));
    EXPECT_EQ(target_processes(editor, spell), std::vector<const ProcessInfo*>{spell});
    EXPECT_EQ(target_processes(editor, nullptr).size(), 4u);
}

TEST(RestartCandidate, TheSevenRules) {
    struct Case {
        const char* what;
        std::function<void(std::vector<AppGroup>&)> change;
        bool whole_line;  // else the member at index 0 of line 0 is chosen
        std::optional<uint32_t> candidate;
    };
    // Line 0: an app (10) started by explorer (1, line 1); its helper 11.
    const auto base = [] {
        return std::vector<AppGroup>{
            line("c:\\apps\\app.exe", 10, {process(10, 100, 1), process(11, 110, 10)}),
            line("card:explorer", 1, {process(1, 50, 0, "explorer.exe")}),
        };
    };
    const auto set_facts = [](ProcessInfo& p, std::function<void(ProcessFacts&)> f) {
        auto facts = std::make_shared<ProcessFacts>(*p.facts);
        f(*facts);
        p.facts = std::move(facts);
    };
    const Case cases[] = {
        {"the lead of a whole line", [](auto&) {}, true, 10},
        {"the chosen lead", [](auto&) {}, false, 10},
        {"1: the services line", [](auto& l) { l[0].key = "::services"; }, true, std::nullopt},
        {"1: the Windows line", [](auto& l) { l[0].key = "::windows"; }, false, std::nullopt},
        {"2: a member started by another member", [](auto& l) { l[0].lead_pid = 99; std::swap(l[0].members[0], l[0].members[1]); },
         false, std::nullopt},
        {"2: its parent pid reused by a younger member",
         [](auto& l) {
             l[0].lead_pid = 99;
             std::swap(l[0].members[0], l[0].members[1]);
             l[0].members[1].start_time = 115;
         },
         false, 11},
        {"2: a whole line without its lead", [](auto& l) { l[0].lead_pid = 99; }, true, std::nullopt},
        {"3: no image path", [&](auto& l) { set_facts(l[0].members[0], [](ProcessFacts& f) { f.image_path.reset(); }); },
         true, std::nullopt},
        {"3: no command line",
         [&](auto& l) { set_facts(l[0].members[0], [](ProcessFacts& f) { f.command_line.reset(); }); }, true,
         std::nullopt},
        {"4: started by a service host", [&](auto& l) { set_facts(l[1].members[0], [](ProcessFacts& f) { f.name = "SvcHost.EXE"; }); },
         true, std::nullopt},
        {"4: started by winlogon", [&](auto& l) { set_facts(l[1].members[0], [](ProcessFacts& f) { f.name = "winlogon.exe"; }); },
         true, std::nullopt},
        {"4: a younger process that reused the service host's pid",
         [&](auto& l) {
             set_facts(l[1].members[0], [](ProcessFacts& f) { f.name = "svchost.exe"; });
             l[1].members[0].start_time = 200;
         },
         true, 10},
        {"5: a packaged app",
         [&](auto& l) {
             set_facts(l[0].members[0], [](ProcessFacts& f) { f.image_path = "C:\\Program Files\\WindowsApps\\x\\app.exe"; });
         },
         true, std::nullopt},
        {"6: hosts a service", [](auto& l) { l[0].members[0].services = {"Print spooler"}; }, true, std::nullopt},
        {"6: critical", [&](auto& l) { set_facts(l[0].members[0], [](ProcessFacts& f) { f.critical = true; }); }, true,
         std::nullopt},
        {"6: a browser's tab",
         [&](auto& l) {
             set_facts(l[0].members[0], [](ProcessFacts& f) {
                 f.name = "chrome.exe";
                 f.command_line = "chrome.exe --type=renderer";
             });
         },
         true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<AppGroup> lines = base();
        c.change(lines);
        const ProcessInfo* member = c.whole_line ? nullptr : &lines[0].members[0];
        const auto candidate = restart_candidate(lines[0], member, lines);
        EXPECT_EQ(candidate ? std::optional<uint32_t>(candidate->pid) : std::nullopt, c.candidate) << c.what;
        if (candidate) {
            const auto& chosen = *std::find_if(lines[0].members.begin(), lines[0].members.end(),
                                               [&](const ProcessInfo& p) { return p.pid == candidate->pid; });
            EXPECT_EQ(candidate->start_time, chosen.start_time) << c.what;
        }
    }
}

TEST(OperationRules, CoreMasks) {
    struct Case {
        uint64_t process, system;
        uint32_t count;
        uint64_t mask;
    };
    const Case cases[] = {
        {0xFF, 0xFF, 2, 0xC0},
        {0xFF, 0xFF, 1, 0x80},
        {0xFF, 0xFF, 8, 0xFF},
        {0xFF, 0xFF, 20, 0xFF},  // fewer allowed than asked: all of them
        {0x0F, 0xFF, 2, 0x0C},
        {0xF0F0, 0x00FF, 3, 0xE0},  // only what both allow
        {0x8000000000000001, ~uint64_t{0}, 2, 0x8000000000000001},
        {0xFF, 0xFF, 0, 0},
        {0xF0, 0x0F, 2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(limited_affinity_mask(c.process, c.system, c.count), c.mask) << c.count;
}

// Windows gives 0 for both masks when a process's threads run in more than one processor group
// (PCs with more than 64 processors); one group cannot be shown under Wine.
TEST(OperationRules, CoresLimitRefusal) {
    struct Case {
        std::optional<AffinityMasks> masks;
        std::optional<ControlFailure> refusal;
    };
    const Case cases[] = {
        {AffinityMasks{0xFF, 0xFF}, std::nullopt},
        {AffinityMasks{~uint64_t{0}, ~uint64_t{0}}, std::nullopt},  // a whole group of 64
        {AffinityMasks{0, 0}, ControlFailure{FailureKind::SpansGroups, 0}},
        {AffinityMasks{0, 0xFF}, ControlFailure{FailureKind::Failed, 0}},
        {std::nullopt, ControlFailure{FailureKind::Failed, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(cores_limit_refusal(c.masks), c.refusal);
}

TEST(OperationRules, PrioritySteps) {
    EXPECT_EQ(lowered_priority_class(normal_priority_class), below_normal_priority_class);
    EXPECT_EQ(lowered_priority_class(high_priority_class), below_normal_priority_class);
    EXPECT_EQ(lowered_priority_class(realtime_priority_class), below_normal_priority_class);
    EXPECT_EQ(lowered_priority_class(above_normal_priority_class), below_normal_priority_class);
    EXPECT_EQ(lowered_priority_class(below_normal_priority_class), idle_priority_class);
    EXPECT_EQ(lowered_priority_class(idle_priority_class), idle_priority_class);
}

TEST(OperationRules, WindowsToClose) {
    const auto window = [](WindowHandle hwnd, uint32_t pid, std::string title, bool hung = false) {
        WindowReading w;
        w.hwnd = hwnd;
        w.pid = pid;
        w.title = std::move(title);
        w.class_name = "Notepad";
        w.visible = true;
        w.hung = hung;
        return w;
    };
    WindowReading frame = window(4, 900, "Calculator");
    frame.class_name = "ApplicationFrameWindow";
    frame.content_hwnd = 5;
    frame.content_pid = 20;
    WindowReading hidden = window(6, 10, "Hidden");
    hidden.visible = false;
    WindowReading owned = window(7, 10, "Find");
    owned.owner = 1;
    const std::vector<WindowReading> windows = {
        window(1, 10, "Notes", true), window(2, 11, "Other"), window(3, 10, "Notes - second"), frame, hidden, owned,
        window(8, 10, "   ")};
    EXPECT_EQ(windows_to_close(windows, {10, 20}),
              (std::vector<CloseCandidate>{{1, true}, {3, false}, {4, false}}));
    EXPECT_TRUE(windows_to_close(windows, {}).empty());
    EXPECT_TRUE(windows_to_close(windows, {900}).empty());  // the frame stands for its content's process
}

// Start again runs a program only under the account it ran under: the desktop user's (the
// shell's) or this program's own, as Windows reads their tokens; never another account's.
TEST(RestartAccount, OnlyTheDesktopUsersOrOurOwn) {
    const std::string user = "S-1-5-21-1-2-3-1001";
    const std::string admin = "S-1-5-21-1-2-3-500";
    const std::string other = "S-1-5-21-1-2-3-1002";
    const std::string system = "S-1-5-18";
    const std::string local_service = "S-1-5-19";
    struct Case {
        const char* name;
        RestartAccounts accounts;
        bool allowed;
    };
    const Case cases[] = {
        {"the desktop user's", {user, user, user}, true},
        {"another signed-in user's", {other, user, user}, false},
        {"the system's", {system, user, user}, false},
        {"a service account's", {local_service, user, user}, false},
        {"another's, this copy elevated by an administrator at the user's desktop", {other, admin, user}, false},
        {"the administrator's own, this copy elevated by them", {admin, admin, user}, true},
        {"the desktop user's, this copy elevated by an administrator", {user, admin, user}, true},
        {"no shell runs: ours", {user, user, std::nullopt}, true},
        {"no shell runs: another's", {other, user, std::nullopt}, false},
        {"the shell's token unread: ours", {user, user, std::nullopt}, true},
        {"its token unread", {std::nullopt, user, user}, false},
        {"nothing but its own read", {user, std::nullopt, std::nullopt}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(restart_account_allowed(c.accounts), c.allowed) << c.name;
}

// Start again: administrator rights only for the file that was ended, where the user's own
// rights change neither it nor its folder; the desktop shell is the parent whenever it runs.
TEST(RestartPlan, RightsAndParent) {
    using R = RestartRoad;
    using W = AdminWithheld;
    const FileIdentity ended{7, 0, 99, 1000, 5};
    const HeldProgramReading same{ended, "C:\\Apps\\a.exe", false};
    const HeldProgramReading replaced{{7, 0, 100, 1000, 5}, "C:\\Apps\\a.exe", false};
    const HeldProgramReading rewritten{{7, 0, 99, 1000, 6}, "C:\\Apps\\a.exe", false};
    const HeldProgramReading other_volume{{8, 0, 99, 1000, 5}, "C:\\Apps\\a.exe", false};
    const HeldProgramReading writable{ended, "C:\\Users\\u\\Downloads\\a.exe", true};
    struct Case {
        const char* name;
        RestartReadings readings;
        RestartPlan plan;
    };
    const auto elevated = [&](std::optional<HeldProgramReading> held, bool shell = true) {
        return RestartReadings{true, true, true, true, ended, std::move(held), shell};
    };
    const Case cases[] = {
        // Administrator rights start in the program's own folder.
        {"the same file", elevated(same), {R::OwnRightsUnderShell, W::None, true}},
        {"the same file, no shell", elevated(same, false), {R::OwnRightsOwnChild, W::None, true}},
        {"replaced", elevated(replaced), {R::ShellRights, W::FileReplaced}},
        {"written since", elevated(rewritten), {R::ShellRights, W::FileReplaced}},
        {"another volume", elevated(other_volume), {R::ShellRights, W::FileReplaced}},
        {"file or folder writable", elevated(writable), {R::ShellRights, W::UserMayChange}},
        {"writable, no shell", elevated(writable, false), {R::NoShell, W::UserMayChange}},
        {"not held", elevated(std::nullopt), {R::ShellRights, W::FileUnknown}},
        {"not noted at End", {true, true, true, true, std::nullopt, same, true}, {R::ShellRights, W::FileUnknown}},
        {"another run ended it", {true, true, true, false, ended, same, true}, {R::ShellRights, W::NotThisRun}},
        {"it ran without rights", {true, true, false, true, ended, same, true}, {R::ShellRights, W::None}},
        {"it ran without rights, no shell", {true, true, false, true, ended, same, false}, {R::NoShell, W::None}},
        // Without a split token the user's programs hold these rights already.
        {"no split token", {true, false, true, true, std::nullopt, std::nullopt, true},
         {R::OwnRightsUnderShell, W::None, true}},
        {"not elevated", {false, false, true, true, ended, same, true}, {R::ShellRights, W::None}},
        {"not elevated, no shell", {false, false, false, true, ended, same, false}, {R::OwnRightsOwnChild, W::None}},
        // A system that gives no fewer rights than ours by itself (Linux as root) starts it as the
        // user it ran as, never as root, and not at all when that user was not noted.
        {"no fewer rights, it ran as a user", {true, false, false, true, ended, same, true, false, 65534},
         {R::AsNotedUser, W::None}},
        {"no fewer rights, its user not noted", {true, false, false, true, ended, same, true, false},
         {R::UserUnknown, W::None}},
        {"no fewer rights, it ran as root without", {true, false, false, true, ended, same, true, false, 0},
         {R::UserUnknown, W::None}},
        {"no fewer rights, root from another run", {true, false, true, false, ended, same, true, false, 0},
         {R::UserUnknown, W::NotThisRun}},
        {"no fewer rights, another run, a real user", {true, false, true, false, ended, same, true, false, 1000},
         {R::AsNotedUser, W::NotThisRun}},
        {"no fewer rights, ours", {true, false, true, true, ended, same, true, false},
         {R::OwnRightsUnderShell, W::None, true}},
        // Root's rights go only to the file ended, where no other user can change it or its way.
        {"no fewer rights, ours, replaced", {true, false, true, true, ended, replaced, true, false},
         {R::UserUnknown, W::FileReplaced}},
        {"no fewer rights, ours, another user may change it", {true, false, true, true, ended, writable, true, false},
         {R::UserUnknown, W::UserMayChange}},
        {"no fewer rights, ours, not held", {true, false, true, true, ended, std::nullopt, true, false},
         {R::UserUnknown, W::FileUnknown}},
        {"no fewer rights, ours, not noted at End", {true, false, true, true, std::nullopt, same, true, false},
         {R::UserUnknown, W::FileUnknown}},
        {"no fewer rights, root's rights over a user's, replaced",
         {true, false, true, true, ended, replaced, true, false, 1000}, {R::AsNotedUser, W::FileReplaced}},
        {"no fewer rights, root's rights over a user's (set-user-id)",
         {true, false, true, true, ended, same, true, false, 1000}, {R::AsNotedUser, W::None}},
        // Never with a group the user's own account does not give.
        {"no fewer rights, groups its account does not give", {true, false, false, true, ended, same, true, false, 65534,
         false}, {R::GroupsNotGiven, W::None}},
        {"no fewer rights, root's rights withheld, groups not given",
         {true, false, true, true, ended, replaced, true, false, 1000, false}, {R::GroupsNotGiven, W::FileReplaced}},
        {"no fewer rights, not elevated", {false, false, false, true, ended, same, true, false}, {R::ShellRights, W::None}},
    };
    for (const Case& c : cases) EXPECT_EQ(restart_plan(c.readings), c.plan) << c.name;
}
