/*
 * Checks group_apps, which turns process samples into display lines. Windows parts and service
 * hosts go to two fixed lines, and other processes climb their parent links to a root whose
 * lower-cased path, or card, keys the line. Processes of another user's session split off, members
 * get names and details, and lines get totals, an order and distinct names. proc builds each
 * sample through label_sample from fresh ProcessFacts, with start time 1000 and session 1. group
 * runs group_apps with a three-card library, "C:\\Windows" as the Windows folder and our own
 * session 1.
 */
#include "processes/grouping.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "test_cards.h"

namespace {

// Cards match process names case-insensitively, as Suite-Helper.exe shows, and a line keyed by a
// card gets "card:" plus the card's lower-cased name.
const char* const grouping_card_text = R"([[card]]
exe = ["suite.exe", "suite-helper.exe"]
name = "Quemby Suite"
what = "Office programs."

[[card]]
exe = ["svchost.exe"]
name = "Service Host"
what = "Runs Windows services."

[[card]]
exe = ["agent.exe"]
name = "Sync Agent"
what = "Keeps files in step."
)";

// Parsed on first use and then shared by every test.
const CardLibrary& grouping_cards() {
    static const CardLibrary library = test_card_library(grouping_card_text);
    return library;
}

// Given without a trailing separator; windows_prefix adds one before any path is compared.
constexpr const char* windows_dir = "C:\\Windows";

// A process of the test PC: started at time 1000 in session 1 unless a test says otherwise.
ProcessSample proc(uint32_t pid, uint32_t parent, const char* name, std::optional<std::string> path = std::nullopt,
                   std::optional<std::string> description = std::nullopt) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = name;
    facts->image_path = std::move(path);
    facts->description = std::move(description);
    // The facts are shared through a pointer, which grouped lines and members keep, as the last
    // test checks.
    ProcessSample s = label_sample(facts, pid);
    s.parent_pid = parent;
    // An equal start time for every process lets the climb pass the check that a parent started no
    // later than its child, unless a test moves it.
    s.start_time = 1000;
    s.session_id = 1;
    return s;
}

ProcessSample with_window(ProcessSample s, std::string title) {
    s.window_titles.push_back(std::move(title));
    return s;
}

std::vector<AppGroup> group(const std::vector<ProcessSample>& samples, bool own_found = true,
                            uint32_t own_session = 1) {
    // By default our own process counts as found in session 1, which matches proc's session, so no
    // line splits unless a test changes the arguments.
    return group_apps(samples, grouping_cards(), windows_dir, own_found, own_session);
}

// Returns nullptr when no line has the key, so tests can assert that a line is absent.
const AppGroup* line_keyed(const std::vector<AppGroup>& lines, std::string_view key) {
    for (const AppGroup& line : lines) {
        if (line.key == key) return &line;
    }
    return nullptr;
}

std::vector<uint32_t> pids(const AppGroup& line) {
    std::vector<uint32_t> out;
    for (const ProcessInfo& m : line.members) out.push_back(m.pid);
    return out;
}

std::vector<std::string> keys(const std::vector<AppGroup>& lines) {
    std::vector<std::string> out;
    for (const AppGroup& line : lines) out.push_back(line.key);
    return out;
}

}  // namespace

TEST(Grouping, NoSamplesNoLines) { EXPECT_TRUE(group({}).empty()); }

TEST(Grouping, WindowsRoles) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        WindowsRole role;
    };
    const Case cases[] = {
        {"System", std::nullopt, WindowsRole::Part},
        {"Secure System", std::nullopt, WindowsRole::Part},
        {"MEMORY COMPRESSION", std::nullopt, WindowsRole::Part},
        {"csrss.exe", "C:\\Windows\\System32\\csrss.exe", WindowsRole::Part},
        {"csrss.exe", "D:\\Fake\\csrss.exe", WindowsRole::Other},
        {"SvcHost.EXE", "c:\\WINDOWS\\system32\\svchost.exe", WindowsRole::ServiceHost},
        {"svchost.exe", std::nullopt, WindowsRole::ServiceHost},
        {"svchost.exe", "C:\\Games\\svchost.exe", WindowsRole::Other},
        {"svchost.exe", "C:\\WindowsApps\\svchost.exe", WindowsRole::Other},  // not below the folder
        {"svchost.exe", "C:\\Window", WindowsRole::Other},                    // shorter than the prefix
        {"explorer.exe", "C:\\Windows\\explorer.exe", WindowsRole::Other},
        {"notepad.exe", std::nullopt, WindowsRole::Other},
    };
    // Trailing separators of either kind are dropped and one backslash is added: "C:\\Windows\\/"
    // becomes "C:\\Windows\\".
    const std::string prefix = windows_prefix("C:\\Windows\\/");
    EXPECT_EQ(prefix, "C:\\Windows\\");
    for (const Case& c : cases) EXPECT_EQ(windows_role(proc(9, 0, c.name, c.path), prefix), c.role) << c.name;
    // Only A to Z are folded in the Windows folder test.
    EXPECT_EQ(windows_role(proc(9, 0, "svchost.exe", "C:\\\xC3\x89TC\\svchost.exe"), "C:\\\xC3\xA9tc\\"),
              WindowsRole::Other);
}

TEST(Grouping, WindowsPartsAndServiceHostsFormTheTwoWindowsLines) {
    // Its parent pid 600 is not among the samples, so the climb ends at the host itself.
    ProcessSample host = proc(800, 600, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    host.services = {"DNS Client"};
    const std::vector<AppGroup> lines = group({
        proc(4, 0, "System"),
        proc(100, 4, "Registry"),
        proc(104, 4, "Secure System"),
        proc(2400, 4, "Memory Compression"),
        host,
        proc(900, 4, "svchost.exe", "C:\\Games\\svchost.exe"),  // elsewhere: an ordinary program
        proc(901, 4, "csrss.exe", "D:\\Fake\\csrss.exe"),
    });
    const AppGroup* windows = line_keyed(lines, "::windows");
    ASSERT_TRUE(windows);
    // Members of the Windows line sort case-insensitively by name: Memory Compression, Registry,
    // Secure System, System.
    EXPECT_EQ(pids(*windows), (std::vector<uint32_t>{2400, 100, 104, 4}));  // by name: Memory, Registry, ...
    EXPECT_EQ(windows->name, "Windows");
    EXPECT_EQ(windows->description, "The parts of Windows itself.");
    EXPECT_EQ(windows->kind, AppKind::Windows);
    // The fixed lines belong to no single process, so they have no lead pid, start time, facts or
    // path.
    EXPECT_EQ(windows->lead_pid, 0u);
    EXPECT_EQ(windows->start_time, 0u);
    EXPECT_FALSE(windows->facts);
    EXPECT_FALSE(windows->image_path);

    const AppGroup* services = line_keyed(lines, "::services");
    ASSERT_TRUE(services);
    EXPECT_EQ(services->name, "Windows services");
    EXPECT_EQ(services->description, "Background jobs Windows runs for itself and for your apps.");
    EXPECT_EQ(services->lead_pid, 0u);
    EXPECT_FALSE(services->facts);
    EXPECT_EQ(pids(*services), (std::vector<uint32_t>{800}));
    EXPECT_EQ(services->members[0].name, "DNS Client");
    // The lone member is named after its service, and that name appears as the line's subtitle.
    EXPECT_EQ(services->subtitle, "DNS Client");

    // The svchost.exe outside the folder takes an ordinary role, but the card still matches its
    // name, and with no window its line is a background line.
    const AppGroup* games = line_keyed(lines, "card:service host");  // its card still names it
    ASSERT_TRUE(games);
    EXPECT_EQ(games->name, "Service Host");
    EXPECT_EQ(games->kind, AppKind::Background);
    EXPECT_EQ(games->lead_pid, 900u);
    EXPECT_TRUE(line_keyed(lines, "d:\\fake\\csrss.exe"));

    // Background lines first, then the Windows lines; the services line sorts by its lone
    // member's name.
    EXPECT_EQ(keys(lines),
              (std::vector<std::string>{"d:\\fake\\csrss.exe", "card:service host", "::services", "::windows"}));
}

// Linux has no Windows folder: processes of Windows parts' names (Wine's, say, whose files another
// user's rights hide) are programs like any other, never a Windows line.
TEST(Grouping, WithoutAWindowsFolderNoProcessIsPartOfWindows) {
    // An empty Windows folder gives every process an ordinary role, whatever its name.
    const std::vector<AppGroup> lines = group_apps(
        {proc(4, 0, "System"), proc(800, 1, "svchost.exe"), proc(801, 1, "csrss.exe"),
         proc(802, 1, "lsass.exe", "/opt/w/lsass.exe")},
        grouping_cards(), "", true, 1);
    EXPECT_FALSE(line_keyed(lines, "::windows"));
    EXPECT_FALSE(line_keyed(lines, "::services"));
    // Parents 0 and 1 are absent, so each process is its own root and has a line of its own.
    EXPECT_EQ(lines.size(), 4u);
    for (const AppGroup& line : lines) EXPECT_EQ(line.kind, AppKind::Background) << line.key;
}

TEST(Grouping, RootClimbStopsAtReusedPidsSelfParentsAndWindows) {
    ProcessSample reused_parent = proc(50, 1, "newer.exe", "C:\\N\\newer.exe");
    // A parent that started after its child cannot be that child's parent, so the climb from pid
    // 51 stops there.
    reused_parent.start_time = 2000;  // started after its "child": pid 50 was reused
    // A process that names itself as parent ends the climb at once.
    ProcessSample self = proc(60, 60, "self.exe", "C:\\S\\self.exe");
    const std::vector<AppGroup> lines = group({
        proc(2, 1, "explorer.exe", "C:\\Windows\\explorer.exe"),
        proc(3, 2, "app.exe", "C:\\A\\app.exe"),                // started by the Explorer: its own root
        proc(4, 3, "worker.exe", "C:\\Elsewhere\\worker.exe"),  // windowless: joins its root
        proc(5, 800, "hosted.exe", "C:\\H\\hosted.exe"),        // started by a service host
        proc(800, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe"), reused_parent,
        proc(51, 50, "orphan.exe", "C:\\O\\orphan.exe"), self, proc(70, 71, "shell.exe", "D:\\Shell\\explorer.exe"),
        proc(71, 1, "explorer.exe", "D:\\Shell\\explorer.exe"),  // an explorer.exe elsewhere is climbed
    });
    // The climb stops below the Explorer in the Windows folder; the windowless worker joins its
    // root app.exe, and hosted.exe is not joined to the service host.
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\a\\app.exe")), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\h\\hosted.exe")), (std::vector<uint32_t>{5}));
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\o\\orphan.exe")), (std::vector<uint32_t>{51}));
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\s\\self.exe")), (std::vector<uint32_t>{60}));
    // Both members are windowless, so they sort by name: explorer.exe (71) before shell.exe (70).
    EXPECT_EQ(pids(*line_keyed(lines, "d:\\shell\\explorer.exe")), (std::vector<uint32_t>{71, 70}));
    // That Explorer is under the Windows folder, so its own line is of the Windows kind.
    EXPECT_EQ(line_keyed(lines, "c:\\windows\\explorer.exe")->kind, AppKind::Windows);
}

// Each p<k> has p<k-1> as parent, and pid 1's parent 0 is absent.
TEST(Grouping, ClimbStopsAfterSixtyFourAncestors) {
    std::vector<ProcessSample> samples;
    for (uint32_t k = 1; k <= 70; ++k) {
        samples.push_back(proc(k, k - 1, "p.exe", fmt::format("C:\\Chain\\p{}.exe", k)));
    }
    const std::vector<AppGroup> lines = group(samples);
    // p65's 64th ancestor is p1, so p1 to p65 share one line. p66 to p70 stop 64 levels up at p2
    // to p6, giving 1 + 5 = 6 lines.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(line_keyed(lines, "c:\\chain\\p1.exe")->members.size(), 65u);  // p1 to p65
    for (uint32_t k = 2; k <= 6; ++k) {
        const AppGroup* line = line_keyed(lines, fmt::format("c:\\chain\\p{}.exe", k));
        ASSERT_TRUE(line) << k;
        EXPECT_EQ(pids(*line), (std::vector<uint32_t>{k + 64}));
        // The line is keyed and led by the root where the climb stopped, though that root's own
        // line is p1's.
        EXPECT_EQ(line->lead_pid, k);  // the root, which itself sits on the first line
    }
}

TEST(Grouping, LauncherHelpersStayAndWindowedProgramsFromElsewhereGetTheirOwnLine) {
    const std::vector<AppGroup> lines = group({
        proc(2, 1, "explorer.exe", "C:\\Windows\\explorer.exe"),
        with_window(proc(10, 2, "launcher.exe", "C:\\Games\\Launcher\\launcher.exe"), "Launcher"),
        with_window(proc(11, 10, "helper.exe", "C:\\Games\\Launcher\\bin\\helper.exe"), "Sign in"),
        with_window(proc(12, 10, "game.exe", "D:\\Play\\game.exe"), "The Game"),
        with_window(proc(13, 10, "x.exe", "C:\\Games\\Launcher\\SteamApps\\common\\X\\x.exe"), "X"),
        proc(14, 12, "crash.exe", "D:\\Play\\crash.exe"),       // follows the game it started
        proc(15, 10, "updater.exe", "E:\\Other\\updater.exe"),  // windowless: stays with the launcher
        with_window(proc(16, 10, "launcher.exe", "C:\\Games\\Launcher\\launcher.exe"), "Store"),
        with_window(proc(17, 10, "game.exe", "C:\\Games\\LauncherX\\game.exe"), "Look-alike folder"),
    });
    // Windowed members keep their place on the launcher's line when they sit below its folder,
    // even in a subfolder; the windowless updater stays whatever its path. The order is windowed
    // members by name, then the rest.
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\games\\launcher\\launcher.exe")), (std::vector<uint32_t>{10, 11, 16, 15}));
    EXPECT_EQ(pids(*line_keyed(lines, "d:\\play\\game.exe")), (std::vector<uint32_t>{12, 14}));
    // This program sits below the launcher's folder, yet the test expects a line of its own.
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\games\\launcher\\steamapps\\common\\x\\x.exe")),
              (std::vector<uint32_t>{13}));
    // "LauncherX" only starts with the launcher's folder name; without a separator after it, the
    // program is not below that folder.
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\games\\launcherx\\game.exe")), (std::vector<uint32_t>{17}));
}

TEST(Grouping, CardKeysJoinEveryProgramOfACard) {
    const std::vector<AppGroup> lines = group({
        proc(20, 1, "suite.exe", "C:\\Suite\\suite.exe"),
        proc(21, 1, "Suite-Helper.exe", "C:\\Suite\\Tools\\suite-helper.exe"),
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].key, "card:quemby suite");
    EXPECT_EQ(lines[0].name, "Quemby Suite");
    EXPECT_EQ(lines[0].description, "Office programs.");
    EXPECT_EQ(pids(lines[0]), (std::vector<uint32_t>{20, 21}));
    // Pid 20 leads the line, and the line's image path is that member's path.
    EXPECT_EQ(lines[0].lead_pid, 20u);
    EXPECT_EQ(lines[0].image_path, "C:\\Suite\\suite.exe");
}

TEST(Grouping, KeysLowerCaseEveryLetterButPrefixTestsFoldOnlyAsciiLetters) {
    const std::vector<AppGroup> lines = group({
        proc(30, 1, "Obst.exe", "C:\\Programme\\\xC3\x84pfel\\Obst.exe"),  // Ä
        proc(31, 1, "Nameless"),
    });
    // The key lower-cases "Ä" to "ä" as well.
    EXPECT_TRUE(line_keyed(lines, "c:\\programme\\\xC3\xA4pfel\\obst.exe"));  // ä
    // With no path the key is the lower-cased process name.
    EXPECT_TRUE(line_keyed(lines, "nameless"));

    const std::vector<AppGroup> accented =
        group_apps({proc(32, 1, "tool.exe", "C:\\\xC3\x89TC\\tool.exe")}, grouping_cards(), "C:\\\xC3\xA9tc", true, 1);
    // The same letter pair in the folder test stays unfolded, so the process is not below the
    // Windows folder.
    EXPECT_EQ(accented[0].kind, AppKind::Background);  // "É" is not folded to "é" for the folder test
}

TEST(Grouping, SessionSplitting) {
    const auto sessioned = [](uint32_t pid, uint32_t session) {
        ProcessSample s = proc(pid, 1, "tool.exe", "C:\\T\\tool.exe");
        s.session_id = session;
        return s;
    };
    // A Windows part in another session, used to show that the Windows lines never split.
    ProcessSample part = proc(40, 1, "csrss.exe", "C:\\Windows\\System32\\csrss.exe");
    part.session_id = 2;
    const std::vector<ProcessSample> samples = {sessioned(41, 1), sessioned(42, 0), sessioned(43, 2), sessioned(44, 2),
                                                part};

    const std::vector<AppGroup> lines = group(samples, true, 1);
    // Session 0 stays with our own session; session 2 moves to a line keyed with "#session2" whose
    // name adds "(another user)".
    EXPECT_EQ(pids(*line_keyed(lines, "c:\\t\\tool.exe")), (std::vector<uint32_t>{41, 42}));
    const AppGroup* other = line_keyed(lines, "c:\\t\\tool.exe#session2");
    ASSERT_TRUE(other);
    EXPECT_EQ(pids(*other), (std::vector<uint32_t>{43, 44}));
    EXPECT_EQ(other->name, "tool (another user)");
    EXPECT_EQ(pids(*line_keyed(lines, "::windows")), (std::vector<uint32_t>{40}));  // Windows lines never split

    // Without our own process among the samples nothing is split off.
    EXPECT_EQ(group(samples, false, 0).size(), 2u);
    // Seen from session 2, session 1 is the other one; session 0 still never splits.
    const std::vector<AppGroup> from_two = group(samples, true, 2);
    // From session 2, session 1 becomes the other session and sessions 0 and 2 form the main line.
    EXPECT_EQ(pids(*line_keyed(from_two, "c:\\t\\tool.exe#session1")), (std::vector<uint32_t>{41}));
    EXPECT_EQ(pids(*line_keyed(from_two, "c:\\t\\tool.exe")), (std::vector<uint32_t>{42, 43, 44}));
}

TEST(Grouping, MemberNamesAndDetails) {
    ProcessSample one_window = with_window(proc(50, 1, "edit.exe", "C:\\E\\edit.exe"), "notes.txt");
    ProcessSample two_windows = with_window(with_window(proc(51, 50, "edit.exe", "C:\\E\\edit.exe"), "b.txt"), "c.txt");
    ProcessSample host_one = proc(60, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    host_one.services = {"Print Spooler"};
    ProcessSample host_many = proc(61, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    host_many.services = {"Zeta", "beta", "Gamma_1a2b3c", "delta"};
    ProcessSample host_two = proc(62, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    // The two names differ only after the underscore and show as one base name.
    host_two.services = {"Sync_1a2b", "Sync_3c4d"};  // one base name, two services
    ProcessSample host_pair = proc(63, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    host_pair.services = {"Time", "Audio"};
    ProcessSample host_none = proc(64, 1, "svchost.exe", "C:\\Windows\\System32\\svchost.exe");
    ProcessSample service_program = proc(70, 1, "db.exe", "C:\\Db\\db.exe");
    service_program.services = {"Database"};
    ProcessSample carded_service = proc(71, 1, "agent.exe", "C:\\Sync\\agent.exe");
    carded_service.services = {"Sync service"};
    // A sample whose label pointer is set shows that label's name and detail instead of derived
    // ones.
    const ProcessLabel cached{"Cached name", "Cached detail."};
    ProcessSample labelled = proc(72, 1, "cached.exe", "C:\\C\\cached.exe");
    labelled.label = &cached;

    const std::vector<AppGroup> lines = group({one_window, two_windows, host_one, host_many, host_two, host_pair,
                                               host_none, service_program, carded_service, labelled});
    const auto member = [&](uint32_t pid) -> const ProcessInfo& {
        for (const AppGroup& line : lines) {
            for (const ProcessInfo& m : line.members) {
                if (m.pid == pid) return m;
            }
        }
        // An absent pid records a failure but still returns a member, which assumes the first line
        // has one.
        ADD_FAILURE() << pid;
        return lines[0].members[0];
    };
    struct Case {
        uint32_t pid;
        const char* name;
        const char* detail;
    };
    // Two windows show the first title and a count. Services sort case-insensitively, with more
    // than two shown as the first two plus the rest counted. A host without services falls back to
    // its card, and a card outranks a service name on a program outside Windows.
    const Case cases[] = {
        {50, "notes.txt", "Open window."},
        {51, "b.txt", "2 open windows."},
        {60, "Print Spooler", "Windows service."},
        {61, "beta, delta and 2 more", "Windows services."},
        {62, "Sync", "Windows services."},
        {63, "Audio and Time", "Windows services."},
        {64, "Service Host", "Runs Windows services."},
        {70, "Database", "Runs in the background as a service."},
        {71, "Sync Agent", "Keeps files in step."},
        {72, "Cached name", "Cached detail."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(member(c.pid).name, c.name) << c.pid;
        EXPECT_EQ(member(c.pid).detail, c.detail) << c.pid;
    }
    // A line without a description of its own takes its members' shared detail.
    EXPECT_EQ(line_keyed(lines, "c:\\db\\db.exe")->description, "Runs in the background as a service.");
    // The edit.exe members have different details, so the line gets no shared description.
    EXPECT_EQ(line_keyed(lines, "c:\\e\\edit.exe")->description, "");
}

TEST(Grouping, MembersSortWindowedFirstThenByNameThenPid) {
    const std::vector<AppGroup> lines = group({
        proc(10, 1, "app.exe", "C:\\A\\app.exe"),
        proc(11, 10, "zed.exe", "C:\\A\\zed.exe"),
        proc(12, 10, "Beta.exe", "C:\\A\\Beta.exe"),
        with_window(proc(13, 10, "w.exe", "C:\\A\\w.exe"), "zz window"),
        proc(9, 10, "beta.exe", "C:\\A\\beta.exe"),
        with_window(proc(14, 10, "v.exe", "C:\\A\\v.exe"), "Aa window"),
    });
    ASSERT_EQ(lines.size(), 1u);
    // Windowed members come first, by window title ("Aa window" before "zz window"). Then the rest
    // follow by name case-insensitively, ties by pid: app, beta (9), Beta (12), zed.
    EXPECT_EQ(pids(lines[0]), (std::vector<uint32_t>{14, 13, 10, 9, 12, 11}));
    // One windowed member is enough to make the line an apps line.
    EXPECT_EQ(lines[0].kind, AppKind::Apps);
}

TEST(Grouping, LineTotalsAndGpuShare) {
    ProcessSample a = proc(10, 1, "app.exe", "C:\\A\\app.exe");
    a.cpu_share = 0.25f;
    a.private_bytes = 1000;
    a.io_bytes_per_sec = 10;
    a.gpu_known = true;
    a.gpu_engines = {{0, 0.3f}, {1, 0.5f}};
    ProcessSample b = proc(11, 10, "app.exe", "C:\\A\\app.exe");
    b.cpu_share = 0.5f;
    b.private_bytes = 24;
    b.io_bytes_per_sec = 5.5;
    b.gpu_engines = {{0, 0.4f}};  // counted although its own GPU use is not known
    ProcessSample busy = proc(20, 1, "busy.exe", "C:\\B\\busy.exe");
    busy.gpu_known = true;
    busy.gpu_engines = {{2, 0.9f}, {2, 0.8f}, {3, std::numeric_limits<float>::quiet_NaN()}};
    ProcessSample idle = proc(30, 1, "idle.exe", "C:\\I\\idle.exe");
    idle.gpu_known = true;
    ProcessSample unknown = proc(40, 1, "unknown.exe", "C:\\U\\unknown.exe");
    unknown.gpu_engines = {{0, 0.5f}};

    const std::vector<AppGroup> lines = group({a, b, busy, idle, unknown});
    const AppGroup& app = *line_keyed(lines, "c:\\a\\app.exe");
    // Totals add the members' values: 0.25 + 0.5, 1000 + 24 and 10 + 5.5.
    EXPECT_FLOAT_EQ(app.cpu_share, 0.75f);
    EXPECT_EQ(app.private_bytes, 1024u);
    EXPECT_DOUBLE_EQ(app.io_bytes_per_sec, 15.5);
    ASSERT_TRUE(app.gpu_share);
    // Shares are added per engine across members and the busiest engine is taken: engine 0 has 0.3
    // + 0.4 = 0.7 against engine 1's 0.5.
    EXPECT_FLOAT_EQ(*app.gpu_share, 0.7f);
    // Engine 2 has 0.9 + 0.8 = 1.7, clamped to 1.0; the NaN on engine 3 adds nothing.
    EXPECT_EQ(line_keyed(lines, "c:\\b\\busy.exe")->gpu_share, 1.0f);
    // A known use without engines gives 0, while a line with no known member gets no share at all,
    // whatever engines it lists.
    EXPECT_EQ(line_keyed(lines, "c:\\i\\idle.exe")->gpu_share, 0.0f);
    EXPECT_FALSE(line_keyed(lines, "c:\\u\\unknown.exe")->gpu_share);
}

TEST(Grouping, LinesOrderByKindThenSortTextThenKey) {
    const ProcessLabel script{"aaa.py", "Run by Python."};
    ProcessSample lone = proc(10, 1, "zed.exe", "C:\\Z\\zed.exe");
    lone.label = &script;  // a lone windowless member named apart from its line
    const std::vector<AppGroup> lines = group({
        lone,
        proc(11, 1, "mid.exe", "C:\\M\\mid.exe"),
        with_window(proc(12, 1, "zulu.exe", "C:\\Z\\zulu.exe"), "Aardvark"),  // windowed: sorts by its name
        with_window(proc(13, 1, "kilo.exe", "C:\\K\\kilo.exe"), "kilo"),
        proc(14, 1, "spool.exe", "C:\\Windows\\System32\\spool.exe"),
        proc(15, 1, "Mid.exe", "D:\\M\\Mid.exe"),
    });
    // Apps lines come before background lines, which come before Windows lines. The two windowed
    // lines order kilo before zulu although the title "Aardvark" would come first, so that title
    // shows only as the subtitle. The labelled zed line sorts ahead of mid by its label, and the
    // two mid lines fall back to their keys.
    EXPECT_EQ(keys(lines),
              (std::vector<std::string>{"c:\\k\\kilo.exe", "c:\\z\\zulu.exe", "c:\\z\\zed.exe", "c:\\m\\mid.exe",
                                        "d:\\m\\mid.exe", "c:\\windows\\system32\\spool.exe"}));
    EXPECT_EQ(lines[1].subtitle, "Aardvark");
    EXPECT_EQ(lines[2].subtitle, "aaa.py");
    // Its one member is named like the line, so no subtitle is set.
    EXPECT_FALSE(lines[0].subtitle);  // its one member has the line's name
    EXPECT_EQ(lines[5].kind, AppKind::Windows);
}

TEST(Grouping, DuplicateNamesGetTheirFileOrFolderAndFile) {
    const std::vector<AppGroup> lines = group({
        proc(10, 1, "a.exe", "C:\\One\\a.exe", "Viewer"),
        proc(11, 1, "b.exe", "C:\\Two\\b.exe", "viewer"),
        proc(20, 1, "tool.exe", "C:\\One\\tool.exe"),
        proc(21, 1, "tool.exe", "D:\\Two\\\\tool.exe"),
        proc(22, 1, "tool.exe"),
        proc(23, 1, "tool.exe", "C:tool.exe"),
        proc(30, 1, "win.exe", "C:\\W\\win.exe", "Windows"),
        proc(4, 0, "System"),
    });
    std::vector<std::string> names;
    for (const AppGroup& line : lines) names.push_back(line.name);
    // Names clash case-insensitively. Where the files differ (a.exe, b.exe) the file is added, and
    // where the files match the last folder is added too. An empty path part is skipped, and a
    // path without a folder or no path at all gives the file alone. The line described as
    // "Windows" is not renamed beside the fixed Windows line.
    EXPECT_EQ(names,
              (std::vector<std::string>{"tool (One\\tool.exe)", "tool (tool.exe)", "tool (Two\\tool.exe)",
                                        "tool (tool.exe)", "Viewer (a.exe)", "viewer (b.exe)", "Windows", "Windows"}));
    EXPECT_EQ(lines.back().key, "::windows");
    // The fixed Windows line sorts last and has no lead pid.
    EXPECT_EQ(lines.back().lead_pid, 0u);
}

TEST(Grouping, MembersShareTheCachedFactsOrGetTheirOwn) {
    ProcessSample cached = proc(10, 1, "app.exe", "C:\\A\\app.exe");
    // A sample built field by field, without facts, so share_process_facts has to make new ones.
    ProcessSample bare;
    bare.name = "bare.exe";
    bare.image_path = "C:\\B\\bare.exe";
    bare.command_line = "bare.exe --x";
    bare.critical = true;
    bare.pid = 11;
    bare.parent_pid = 1;

    // A sample that already has facts hands back the same pointer.
    EXPECT_EQ(share_process_facts(cached), cached.facts);
    const auto made = share_process_facts(bare);
    ASSERT_TRUE(made);
    // New facts copy the sample's fields; the description stays empty because the sample has none.
    EXPECT_EQ(made->name, "bare.exe");
    EXPECT_EQ(made->image_path, "C:\\B\\bare.exe");
    EXPECT_EQ(made->command_line, "bare.exe --x");
    EXPECT_FALSE(made->description);
    EXPECT_TRUE(made->critical);

    const std::vector<AppGroup> lines = group({cached, bare});
    // The line and its first member keep the sample's facts pointer, and the bare sample's line
    // gets the facts made for it.
    EXPECT_EQ(line_keyed(lines, "c:\\a\\app.exe")->facts, cached.facts);
    EXPECT_EQ(line_keyed(lines, "c:\\a\\app.exe")->members[0].facts, cached.facts);
    EXPECT_EQ(line_keyed(lines, "c:\\b\\bare.exe")->facts->name, "bare.exe");
}
