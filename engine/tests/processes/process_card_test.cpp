/*
 * Checks the detail card shown for one process or for a whole app line: the ending verdict and its
 * effect text, the fact rows in their fixed order, the notes and the title. Cases build lines from
 * shared facts, with the first member as lead, and look cards up in a three-card library. A fixed
 * clock makes start times and dates predictable. ending_effect, list_text and file_fact_rows are
 * also checked on their own.
 */
#include "processes/process_card.h"

#include <gtest/gtest.h>

#include "test_cards.h"

namespace {

// wininit and svchost are marked never, and wininit has its own effect text; editor is safe and
// has notes.
const CardLibrary& known_cards() {
    static const CardLibrary library = test_card_library(R"([[card]]
exe = ["wininit.exe"]
name = "Windows Start-up"
what = "Starts Windows' own services."
more = "Runs from start to shutdown."
end = "never"
if_ended = "Windows stops at once."

[[card]]
exe = ["svchost.exe"]
name = "Service Host"
what = "Runs Windows services."
end = "never"
if_ended = "Its services stop."

[[card]]
exe = ["editor.exe"]
name = "Quemby Editor"
what = "Edits text."
more = "Keeps a copy of open files."
end = "safe"
if_ended = "It closes."
)");
    return library;
}

// Sets only the fields the tests vary; the rest keep their defaults.
std::shared_ptr<const ProcessFacts> facts(std::string name, std::optional<std::string> path = std::nullopt,
                                          std::optional<std::string> command_line = std::nullopt,
                                          bool critical = false) {
    auto f = std::make_shared<ProcessFacts>();
    f->name = std::move(name);
    f->image_path = std::move(path);
    f->command_line = std::move(command_line);
    f->critical = critical;
    return f;
}

ProcessInfo card_member(const char* name, std::shared_ptr<const ProcessFacts> f, uint32_t pid = 100) {
    ProcessInfo m;
    m.name = name;
    m.facts = std::move(f);
    m.pid = pid;
    return m;
}

// members[0] is read for facts and lead_pid before members is moved, and at(0) throws on an empty
// list.
AppGroup line_of(std::vector<ProcessInfo> members, const char* name = "Some App", AppKind kind = AppKind::Background) {
    AppGroup line;
    line.key = "some app";
    line.name = name;
    line.description = "Does things.";
    line.kind = kind;
    line.facts = members.at(0).facts;
    line.lead_pid = members[0].pid;
    line.members = std::move(members);
    return line;
}

// A clock whose today is 1 March 2024 and which turns a file time into the local time it
// was made from by `at`.
LocalClock test_clock() {
    LocalClock clock;
    clock.today = {2024, 3, 1};
    // Reads back the decimal fields that at packs. at(2024, 3, 1, 9, 5) is 202403010905, which
    // gives year /10^8 = 2024, month /10^6 %100 = 3, day /10^4 %100 = 1, hour /100 %100 = 9 and
    // minute %100 = 5.
    clock.local_time = [](uint64_t t) -> std::optional<LocalTime> {
        if (t == 1) return std::nullopt;  // a time the clock cannot convert
        return LocalTime{uint32_t(t / 100'000'000), uint32_t(t / 1'000'000 % 100), uint32_t(t / 10'000 % 100),
                         uint32_t(t / 100 % 100), uint32_t(t % 100)};
    };
    return clock;
}

// Packs each field into two decimal digits, with the year above them; a field of 100 or more
// spills into the next one.
uint64_t at(uint64_t year, uint64_t month, uint64_t day, uint64_t hour, uint64_t minute) {
    return year * 100'000'000 + month * 1'000'000 + day * 10'000 + hour * 100 + minute;
}

// Returns the value of the first row with that label; absent means the card has no such row, which
// is what EXPECT_FALSE checks.
std::optional<std::string> fact(const ProcessCard& card, std::string_view label) {
    for (const FactRow& row : card.facts)
        if (row.label == label) return row.value;
    return std::nullopt;
}

std::vector<std::string> labels(const ProcessCard& card) {
    std::vector<std::string> out;
    for (const FactRow& row : card.facts) out.push_back(row.label);
    return out;
}

// Uses no signature request, an empty check and the test clock, on Windows unless a case says
// otherwise.
ProcessCard card_of(const AppGroup& line, size_t index = 0, OwnSystem system = OwnSystem::Windows) {
    return process_card(line, line.members.at(index), known_cards(), SignatureState::NotAsked, {}, test_clock(),
                        system);
}

}  // namespace

// The sub-process is member 1 of a two-member line, so its role decides the outcome. what comes
// from its detail, and notes stay empty. A renderer in a non-browser app is Care rather than Safe.
TEST(ProcessCard, BrowserRoles) {
    struct Case {
        const char* file;
        const char* command_line;
        EndVerdict end;
        const char* if_ended;
    };
    const Case cases[] = {
        {"chrome.exe", "chrome.exe --type=renderer", EndVerdict::Safe,
         "The page goes blank. Reload it to get it back. Tabs of the same site can go with it."},
        {"slack.exe", "slack.exe --type=renderer", EndVerdict::Care,
         "That part of the app goes blank. The app may reload it, or need a restart."},
        {"chrome.exe", "chrome.exe --type=renderer --extension-process", EndVerdict::Safe,
         "The extension stops until the browser starts it again."},
        {"chrome.exe", "chrome.exe --type=gpu-process", EndVerdict::Safe,
         "The app's windows flicker while it starts a new one."},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=network.mojom.NetworkService", EndVerdict::Care,
         "Downloads and loading pages stop for a moment. The app starts a new one."},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=audio.mojom.AudioService", EndVerdict::Safe,
         "Sound from the app cuts out, then comes back."},
        {"chrome.exe", "chrome.exe --type=utility --utility-sub-type=storage.mojom.StorageService", EndVerdict::Care,
         "The app starts a new one. Something being saved at that moment can be lost."},
        {"chrome.exe", "chrome.exe --type=crashpad-handler", EndVerdict::Safe,
         "Nothing you would notice. The app's crashes go unreported until it restarts."},
        {"chrome.exe", "chrome.exe --type=utility", EndVerdict::Care,
         "Part of the app stops. The app may start it again, or need a restart."},
    };
    for (const Case& c : cases) {
        ProcessInfo sub = card_member("Tab", facts(c.file, std::nullopt, c.command_line), 200);
        sub.detail = "A page, or part of one.";
        const AppGroup line = line_of({card_member("Browser", facts(c.file), 100), sub});
        const ProcessCard card = card_of(line, 1);
        EXPECT_EQ(card.end, c.end) << c.command_line;
        EXPECT_EQ(card.if_ended, c.if_ended) << c.command_line;
        EXPECT_EQ(card.notes, "") << c.command_line;
        EXPECT_EQ(card.what, "A page, or part of one.") << c.command_line;
    }
}

// A critical process is always Never. wininit keeps its card's own text, the others get the
// system's crash text, and Linux has a text of its own.
TEST(ProcessCard, CriticalProcesses) {
    const std::string crash = "Windows stops with an error and the PC restarts.";
    const std::string linux_crash = "Linux cannot run without it: the PC stops with an error.";
    struct Case {
        const char* file;
        const char* services;  // one service, or none
        const char* if_ended;
        OwnSystem system = OwnSystem::Windows;
    };
    const Case cases[] = {
        {"wininit.exe", nullptr, "Windows stops at once."},  // its card says never
        {"csrss.exe", nullptr, crash.c_str()},                 // no card
        {"svchost.exe", "RpcSs", crash.c_str()},               // the svchost card never speaks for it
        {"systemd", nullptr, linux_crash.c_str(), OwnSystem::Linux},
        {"svchost.exe", "RpcSs", linux_crash.c_str(), OwnSystem::Linux},
    };
    for (const Case& c : cases) {
        ProcessInfo p = card_member(c.file, facts(c.file, std::nullopt, std::nullopt, true));
        if (c.services) p.services = {c.services};
        const AppGroup line = line_of({p});
        const ProcessCard card = card_of(line, 0, c.system);
        EXPECT_EQ(card.end, EndVerdict::Never) << c.file;
        EXPECT_EQ(card.if_ended, c.if_ended) << c.file;
        if (c.services) continue;
        // The whole line's card says the same of its critical lead.
        const ProcessCard whole = line_card(line, known_cards(), SignatureState::NotAsked, {}, test_clock(), c.system);
        EXPECT_EQ(whole.if_ended, c.if_ended) << c.file;
    }
}

// A service host ends as Care, with one text for a single service and another for several. The
// Services row is sorted, so BITS comes before Dnscache.
TEST(ProcessCard, ServiceHosts) {
    ProcessInfo host = card_member("Service Host", facts("svchost.exe"));
    host.services = {"AudioSrv"};
    ProcessCard card = card_of(line_of({host}));
    EXPECT_EQ(card.end, EndVerdict::Care);
    EXPECT_EQ(card.if_ended, "The service stops. Windows starts some services again by itself.");
    EXPECT_EQ(fact(card, "Services"), "AudioSrv");

    host.services = {"Dnscache", "BITS"};
    card = card_of(line_of({host}));
    EXPECT_EQ(card.end, EndVerdict::Care);
    EXPECT_EQ(card.if_ended, "The services inside it stop. Windows starts some of them again by itself.");
    EXPECT_EQ(fact(card, "Services"), "BITS\nDnscache");
}

// The row is left out when the base name equals the member's name, and Spooler and Spooler_1a2b3
// both reduce to Spooler.
TEST(ProcessCard, ServiceRowOnlyWhenItSaysMore) {
    ProcessInfo p = card_member("Spooler", facts("spoolsv.exe"));
    p.services = {"Spooler"};
    EXPECT_FALSE(fact(card_of(line_of({p})), "Services"));
    p.services = {"Spooler_1a2b3"};  // a per-user service's suffix goes
    EXPECT_FALSE(fact(card_of(line_of({p})), "Services"));
    p.services = {"PrintNotify"};
    EXPECT_EQ(fact(card_of(line_of({p})), "Services"), "PrintNotify");
}

// One window adds no row, while eight show the first six and a count of the two left over.
TEST(ProcessCard, WindowsRowAndListText) {
    ProcessInfo p = card_member("Quemby Editor", facts("editor.exe"));
    p.window_titles = {"notes.txt"};
    EXPECT_FALSE(fact(card_of(line_of({p})), "Open windows"));
    p.window_titles = {"a", "b", "c", "d", "e", "f", "g", "h"};
    EXPECT_EQ(fact(card_of(line_of({p})), "Open windows"), "a\nb\nc\nd\ne\nf\nand 2 more");

    // list_text joins up to six items with newlines, then adds "and N more".
    EXPECT_EQ(list_text({}), "");
    EXPECT_EQ(list_text({"a"}), "a");
    EXPECT_EQ(list_text({"a", "b", "c", "d", "e", "f"}), "a\nb\nc\nd\ne\nf");
    EXPECT_EQ(list_text({"a", "b", "c", "d", "e", "f", "g"}), "a\nb\nc\nd\ne\nf\nand 1 more");
}

// With no card and no other clue, the verdict is Unknown, the title is the member's name and what
// is empty; the line card agrees.
TEST(ProcessCard, NoCardInTheBackground) {
    const AppGroup line = line_of({card_member("Updater", facts("updater.exe", R"(C:\Tools\updater.exe)"))});
    const ProcessCard card = card_of(line);
    EXPECT_EQ(card.end, EndVerdict::Unknown);
    EXPECT_EQ(card.if_ended, "Whatever it does in the background stops.");
    EXPECT_EQ(card.notes, "No notes on this program yet. The facts here come from the file itself.");
    EXPECT_EQ(card.title, "Updater");
    EXPECT_EQ(card.what, "");

    const ProcessCard whole = line_card(line, known_cards(), SignatureState::NotAsked, {}, test_clock());
    EXPECT_EQ(whole.end, EndVerdict::Unknown);
    EXPECT_EQ(whole.if_ended, "Whatever it does in the background stops.");
}

TEST(ProcessCard, EndingEffectWithoutACard) {
    struct Case {
        EffectContext context;
        EndVerdict end;
        const char* if_ended;
    };
    // The first true flag picks the text: It closes, then The service stops, then Part of the
    // named line, or part of Windows when there is no name. All flags false gives Unknown.
    const Case cases[] = {
        {{"Quemby Suite", true, true, true}, EndVerdict::Care, "It closes. Anything not saved in it is lost."},
        {{"Quemby Suite", false, true, true}, EndVerdict::Care,
         "The service stops. Whatever relies on it stops working until it starts again."},
        {{"Quemby Suite", false, false, true}, EndVerdict::Care,
         "Part of Quemby Suite stops. The app may start it again, or need a restart."},
        {{std::nullopt, false, false, true}, EndVerdict::Care,
         "It is part of Windows. Windows may start it again, or something stops working until you sign in again."},
        {{}, EndVerdict::Unknown, "Whatever it does in the background stops."},
    };
    for (const Case& c : cases) EXPECT_EQ(ending_effect(nullptr, false, c.context), (EndingEffect{c.end, c.if_ended}));

    // Critical wins over everything, giving Never even with no card.
    EXPECT_EQ(ending_effect(nullptr, true, {}).end, EndVerdict::Never);
    EffectContext on_windows, on_linux;
    on_windows.system = OwnSystem::Windows;
    on_linux.system = OwnSystem::Linux;
    // A card with the default verdict still falls back to the flags. A Safe card keeps Safe with
    // an empty text unless the process is critical, which gives the system's crash text.
    Card unknown;  // a card that leaves the verdict open
    EXPECT_EQ(ending_effect(&unknown, false, {{}, true, false, false}).if_ended,
              "It closes. Anything not saved in it is lost.");
    Card safe;
    safe.end = EndVerdict::Safe;
    EXPECT_EQ(ending_effect(&safe, false, {{}, true, false, false}), (EndingEffect{EndVerdict::Safe, ""}));
    EXPECT_EQ(ending_effect(&safe, true, on_windows),
              (EndingEffect{EndVerdict::Never, "Windows stops with an error and the PC restarts."}));
    EXPECT_EQ(ending_effect(&safe, true, on_linux),
              (EndingEffect{EndVerdict::Never, "Linux cannot run without it: the PC stops with an error."}));
    EXPECT_EQ(ending_effect(nullptr, true, on_linux).if_ended, "Linux cannot run without it: the PC stops with an error.");
}

// Sync is member 1, so it is part of the line and gets the Part of row and text.
TEST(ProcessCard, PartOfALine) {
    const AppGroup line = line_of({card_member("Quemby Suite", facts("suite.exe")), card_member("Sync", facts("sync.exe"), 200)},
                                  "Quemby Suite");
    const ProcessCard card = card_of(line, 1);
    EXPECT_EQ(card.if_ended, "Part of Quemby Suite stops. The app may start it again, or need a restart.");
    EXPECT_EQ(fact(card, "Part of"), "Quemby Suite");
    // The lead's own file is not "part of" its line.
    EXPECT_EQ(card_of(line, 0).if_ended, "Whatever it does in the background stops.");
}

// Without an image path, only File and Folder appear, and Folder says why the path is hidden on
// each system.
TEST(ProcessCard, FileWithoutAPath) {
    auto f = std::make_shared<ProcessFacts>();
    f->name = "guard.exe";
    ProcessCard card = card_of(line_of({card_member("Guard", f)}));
    EXPECT_EQ(labels(card), (std::vector<std::string>{"File", "Folder"}));
    EXPECT_EQ(fact(card, "Folder"), "Windows only shows this to administrators.");
    EXPECT_EQ(fact(card_of(line_of({card_member("Guard", f)}), 0, OwnSystem::Linux), "Folder"),
              "Without root's rights, Linux hides this.");

    // Publisher comes first, trimmed, and Description comes last. The shared facts object is
    // changed in place, so each later card sees the new values.
    f->company = "  Quemby Ltd ";
    f->description = "Guards the PC";
    card = card_of(line_of({card_member("Guard", f)}));
    EXPECT_EQ(labels(card), (std::vector<std::string>{"Publisher", "File", "Folder", "Description"}));
    EXPECT_EQ(fact(card, "Publisher"), "Quemby Ltd");

    f->name = "Registry";  // not a program file
    EXPECT_FALSE(fact(card_of(line_of({card_member("Registry", f)})), "Folder"));
}

// Rows come in the order Publisher, Signature, File, Folder, File created. Signature shows only
// while checking or when done, and File created only when done.
TEST(ProcessCard, FileRows) {
    ProcessFacts f;
    f.name = "tool.exe";
    f.image_path = R"(C:\Tools\tool.exe)";
    f.description = " TOOL ";
    const SignatureCheck check{SignatureVerdict::Signed, "Quemby Ltd", LocalTime{2023, 6, 7, 10, 30}};
    struct Case {
        SignatureState state;
        std::vector<FactRow> rows;
    };
    const Case cases[] = {
        {SignatureState::NotAsked,
         {{"Publisher", "The file does not say."}, {"File", "tool.exe"}, {"Folder", R"(C:\Tools)"}}},
        {SignatureState::Checking,
         {{"Publisher", "The file does not say."},
          {"Signature", "Checking."},
          {"File", "tool.exe"},
          {"Folder", R"(C:\Tools)"}}},
        {SignatureState::Done,
         {{"Publisher", "The file does not say."},
          {"Signature", "Signed by Quemby Ltd."},
          {"File", "tool.exe"},
          {"Folder", R"(C:\Tools)"},
          {"File created", "7 June 2023"}}},
    };
    for (const Case& c : cases) {
        std::vector<FactRow> rows;
        file_fact_rows(rows, f, "Tool", false, c.state, check);  // the description only repeats the name
        EXPECT_EQ(rows, c.rows) << int(c.state);
    }

    struct FolderCase {
        const char* path;
        const char* folder;
    };
    // Folder is the path before its last separator of either kind; a path whose only separator
    // leads, or that has none, shows whole.
    const FolderCase folders[] = {{R"(C:\a\b.exe)", R"(C:\a)"}, {"/usr/bin/tool", "/usr/bin"},
                                  {R"(\tool.exe)", R"(\tool.exe)"}, {"tool.exe", "tool.exe"}};
    for (const FolderCase& c : folders) {
        f.image_path = c.path;
        std::vector<FactRow> rows;
        file_fact_rows(rows, f, "Tool", true, SignatureState::NotAsked, {});
        EXPECT_EQ(rows.back(), (FactRow{"Folder", c.folder})) << c.path;
    }

    std::vector<FactRow> rows;
    // The created date shows for an unsigned file too, and a month out of range clamps: 0 becomes
    // January and 13 becomes December.
    file_fact_rows(rows, f, "Tool", false, SignatureState::Done, {SignatureVerdict::Unsigned, std::nullopt, LocalTime{2023, 0, 1, 0, 0}});
    EXPECT_EQ(rows.back(), (FactRow{"File created", "1 January 2023"}));
    rows.clear();
    file_fact_rows(rows, f, "Tool", false, SignatureState::Done, {SignatureVerdict::Unsigned, std::nullopt, LocalTime{2023, 13, 1, 0, 0}});
    EXPECT_EQ(rows.back(), (FactRow{"File created", "1 December 2023"}));
}

// The upper-case file still finds the editor card. Started reads Today or Yesterday with the time,
// the day and month with the time earlier in the same year, and the full date for older years;
// here yesterday crosses back into 29 February. A zero or unconvertible time gives no row.
TEST(ProcessCard, CardFoundAndStarted) {
    ProcessInfo p = card_member("Quemby Editor", facts("EDITOR.EXE", R"(C:\Quemby\EDITOR.EXE)"));
    struct Case {
        uint64_t start;
        std::optional<std::string> started;
    };
    const Case cases[] = {
        {at(2024, 3, 1, 9, 5), "Today at 09:05"},
        {at(2024, 2, 29, 9, 5), "Yesterday at 09:05"},
        {at(2024, 2, 28, 9, 5), "28 February at 09:05"},
        {at(2023, 6, 7, 9, 5), "7 June 2023"},
        {0, std::nullopt},
        {1, std::nullopt},  // the clock cannot convert it
    };
    for (const Case& c : cases) {
        p.start_time = c.start;
        const ProcessCard card = card_of(line_of({p}));
        EXPECT_EQ(fact(card, "Started"), c.started) << c.start;
        EXPECT_EQ(card.end, EndVerdict::Safe);
        EXPECT_EQ(card.if_ended, "It closes.");
        EXPECT_EQ(card.what, "Edits text.");
        EXPECT_EQ(card.notes, "Keeps a copy of open files.");
    }
}

// Special lines are told apart by key. ::services counts services over hosts and is Care, while
// ::windows counts processes and is Never; each count has singular and plural forms.
TEST(ProcessCard, SpecialLines) {
    AppGroup services;
    services.key = "::services";
    services.name = "Windows services";
    services.description = "Service hosts.";
    services.kind = AppKind::Windows;
    ProcessInfo host = card_member("Service Host", facts("svchost.exe"));
    host.services = {"AudioSrv"};
    services.members = {host};
    ProcessCard card = line_card(services, known_cards(), SignatureState::Done, {}, test_clock());
    EXPECT_EQ(card.facts, (std::vector<FactRow>{{"Inside", "1 service in 1 host"}}));
    EXPECT_EQ(card.end, EndVerdict::Care);
    EXPECT_EQ(card.title, "Windows services");
    EXPECT_EQ(card.what, "Service hosts.");

    services.members[0].services.clear();
    EXPECT_EQ(line_card(services, known_cards(), SignatureState::NotAsked, {}, test_clock()).facts[0].value,
              "0 services in 1 host");
    // Two hosts with three services each give 6 services in 2 hosts.
    host.services = {"A", "B", "C"};
    services.members = {host, host};
    EXPECT_EQ(line_card(services, known_cards(), SignatureState::NotAsked, {}, test_clock()).facts[0].value,
              "6 services in 2 hosts");
    // A member of a special line is not "part of" it.
    EXPECT_FALSE(fact(card_of(services, 1), "Part of"));

    AppGroup windows = services;
    windows.key = "::windows";
    card = line_card(windows, known_cards(), SignatureState::NotAsked, {}, test_clock());
    EXPECT_EQ(card.facts, (std::vector<FactRow>{{"Inside", "2 processes"}}));
    EXPECT_EQ(card.end, EndVerdict::Never);
    EXPECT_EQ(card.if_ended, "Ending one of these stops Windows with an error, signs you out, or restarts the PC.");
    // resize keeps only the first member, so the count reads 1 process.
    windows.members.resize(1);
    EXPECT_EQ(line_card(windows, known_cards(), SignatureState::NotAsked, {}, test_clock()).facts[0].value, "1 process");
}

// A line card merges rows: file rows from the lead's facts, Started from the line's own start
// time, Made of counting the members, and Open windows joined across members in order, a.txt and
// b.txt then c.txt. The verdict and notes come from the lead's card.
TEST(ProcessCard, LineCardFacts) {
    ProcessInfo lead = card_member("Quemby Editor", facts("editor.exe", R"(C:\Quemby\editor.exe)"));
    lead.window_titles = {"a.txt", "b.txt"};
    ProcessInfo helper = card_member("Helper", facts("helper.exe"), 200);
    helper.window_titles = {"c.txt"};
    helper.services = {"QuembySvc"};
    AppGroup line = line_of({lead, helper}, "Quemby Editor", AppKind::Apps);
    line.start_time = at(2024, 3, 1, 8, 0);
    const ProcessCard card = line_card(line, known_cards(), SignatureState::Checking, {}, test_clock());
    EXPECT_EQ(card.facts, (std::vector<FactRow>{{"Publisher", "The file does not say."},
                                                 {"Signature", "Checking."},
                                                 {"File", "editor.exe"},
                                                 {"Folder", R"(C:\Quemby)"},
                                                 {"Started", "Today at 08:00"},
                                                 {"Made of", "2 processes"},
                                                 {"Open windows", "a.txt\nb.txt\nc.txt"}}));
    EXPECT_EQ(card.end, EndVerdict::Safe);
    EXPECT_EQ(card.notes, "Keeps a copy of open files.");

    // One member: its services, and a line of windowless programs without a card.
    AppGroup single = line_of({helper});
    const ProcessCard one = line_card(single, known_cards(), SignatureState::NotAsked, {}, test_clock());
    EXPECT_EQ(fact(one, "Services"), "QuembySvc");
    EXPECT_EQ(one.if_ended, "The service stops. Whatever relies on it stops working until it starts again.");

    // A line without lead facts has no file rows.
    single.facts = nullptr;
    single.members[0].window_titles.clear();
    EXPECT_EQ(labels(line_card(single, known_cards(), SignatureState::Done, {}, test_clock())),
              (std::vector<std::string>{"Services"}));
}
