// What a copy with administrator rights takes from its command line: the restart passes on only
// what a user gives, and a copy elevated from the user's own rights takes a test option only
// where those rights reach.
#include "settings/admin_options.h"

#include <gtest/gtest.h>

using Args = std::vector<std::string>;

TEST(AdminOptions, TheRestartPassesOnOnlyWhatAUserGives) {
    const struct {
        Args in;
        Args out;
    } cases[] = {
        {{"--page", "system", "--tab", "board", "--locked", "C:\\a b.db", "--nerd"},
         {"--page", "system", "--tab", "board", "--locked", "C:\\a b.db", "--nerd"}},
        // Test options go with their values, as do the words of the launch itself.
        {{"--report-to", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp\\x.bat", "--data-dir",
          "D:\\d", "--update-feed", "https://x.example/f", "--update-root", "R", "--taskmgr-root", "K",
          "--taskmgr-copy-folder", "F", "--explorer-root", "E", "--autostart-key", "A", "--startup-root", "S",
          "--speedtest-host", "h.example", "--no-admin", "--asked-admin", "--startup", "--select", "a"},
         {"--select", "a"}},
        // A chosen process goes on, an action armed on it does not.
        {{"--strip", "end", "--select-pid", "4242", "--again", "--confirm", "--page", "processes"},
         {"--select-pid", "4242", "--page", "processes"}},
        // A value is taken as the reader takes it, whatever it looks like; later repeats go.
        {{"--search", "--data-dir", "--search", "b"}, {"--search", "--data-dir"}},
        {{"--page", "--search", "x"}, {"--page", "--search", "x"}},
        // A valued option with nothing after it is absent.
        {{"--notices", "--page"}, {"--notices"}},
        {{"unknown", "", "--Page", "x"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(user_options(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(AdminOptions, ASplitCopyTakesTestOptionsOnlyWhereTheUsersRightsReach) {
    std::vector<std::string> asked;
    const UserRights rights{[&](const std::string& folder) {
                                asked.push_back("folder " + folder);
                                return folder.starts_with("C:\\Users\\Ann");
                            },
                            [&](const std::string& key) {
                                asked.push_back("key " + key);
                                return !key.starts_with("Software\\Policies");
                            }};
    const struct {
        AdminKind kind;
        Args in;
        Args out;
        Args refused;
        std::vector<std::string> asked;
    } cases[] = {
        // Without lower rights to keep apart, everything is taken and nothing asked.
        {AdminKind::None, {"--data-dir", "C:\\Windows", "--update-feed", "f"}, {"--data-dir", "C:\\Windows", "--update-feed", "f"}, {}, {}},
        {AdminKind::Whole, {"--speedtest-host", "h"}, {"--speedtest-host", "h"}, {}, {}},
        // Another server is never taken.
        {AdminKind::Split, {"--update-feed", "f", "--speedtest-host", "h", "--page", "x"}, {"", "f", "", "h", "--page", "x"},
         {"--update-feed", "--speedtest-host"}, {}},
        // Folders and keys the user's own rights may write are taken.
        {AdminKind::Split, {"--data-dir", "C:\\Users\\Ann\\d", "--startup-root", "Software\\VarnokeTest"},
         {"--data-dir", "C:\\Users\\Ann\\d", "--startup-root", "Software\\VarnokeTest"}, {},
         {"folder C:\\Users\\Ann\\d", "key Software\\VarnokeTest"}},
        // --report-to is judged by the folder it writes into; every occurrence of a refused word goes.
        {AdminKind::Split,
         {"--report-to", "C:\\ProgramData\\Start\\x.bat", "--report-to", "C:\\Users\\Ann\\r.txt", "--locked", "L"},
         {"", "C:\\ProgramData\\Start\\x.bat", "", "C:\\Users\\Ann\\r.txt", "--locked", "L"}, {"--report-to"},
         {"folder C:\\ProgramData\\Start"}},
        {AdminKind::Split,
         {"--update-root", "C:\\Program Files\\V", "--taskmgr-root", "Software\\Policies\\X", "--autostart-key",
          "Software\\Policies\\Run", "--taskmgr-copy-folder", "C:\\Windows"},
         {"", "C:\\Program Files\\V", "", "Software\\Policies\\X", "", "Software\\Policies\\Run", "", "C:\\Windows"},
         {"--update-root", "--taskmgr-copy-folder", "--autostart-key", "--taskmgr-root"},
         {"folder C:\\Program Files\\V", "folder C:\\Windows", "key Software\\Policies\\Run", "key Software\\Policies\\X"}},
        // The console modes' own places: the report's folder, the download test's folder.
        {AdminKind::Split,
         {"--report-file", "C:\\ProgramData\\Start\\x.cmd", "--sensors-download-test", "C:\\Users\\Ann\\t"},
         {"", "C:\\ProgramData\\Start\\x.cmd", "--sensors-download-test", "C:\\Users\\Ann\\t"},
         {"--report-file"},
         {"folder C:\\ProgramData\\Start", "folder C:\\Users\\Ann\\t"}},
        {AdminKind::Split, {"--sensors-download-test", "C:\\Windows"}, {"", "C:\\Windows"}, {"--sensors-download-test"},
         {"folder C:\\Windows"}},
        // A word without a value is absent already: nothing to refuse.
        {AdminKind::Split, {"--page", "x", "--data-dir"}, {"--page", "x", "--data-dir"}, {}, {}},
        // An empty folder is not one to reach: the usual folder is used, and the road says so.
        {AdminKind::Split, {"--data-dir", ""}, {"--data-dir", ""}, {}, {}},
    };
    for (const auto& c : cases) {
        asked.clear();
        const TakenArguments taken = taken_arguments(c.kind, c.in, rights);
        EXPECT_EQ(taken.args, c.out) << ::testing::PrintToString(c.in);
        EXPECT_EQ(taken.refused, c.refused) << ::testing::PrintToString(c.in);
        EXPECT_EQ(asked, c.asked) << ::testing::PrintToString(c.in);
    }
}

TEST(AdminOptions, SentencesSayWhatWasLeftOut) {
    EXPECT_EQ(refused_options_sentence({}), "");
    EXPECT_EQ(refused_options_sentence({"--data-dir", "--report-to", "--update-feed"}),
              "Varnoke runs as administrator, so it left out --data-dir, --report-to and --update-feed: test options "
              "are taken only where your own rights reach, and never to talk to another server.");
    EXPECT_EQ(refused_road_sentence({"--report-file"}),
              "Varnoke runs as administrator, so it did nothing: it takes --report-file only where your own rights "
              "reach, and never to talk to another server.\n");
    const UserRights rights{[](const std::string& folder) { return folder != "C:\\Windows\\Varnoke"; },
                            [](const std::string&) { return true; }};
    // LOCALAPPDATA named a folder the user's own rights cannot change: nothing is kept there.
    EXPECT_EQ(data_folder_refusal(AdminKind::Split, "C:\\Windows\\Varnoke", rights),
              "Varnoke runs as administrator and your own rights cannot change the folder C:\\Windows\\Varnoke, so it "
              "keeps nothing there this time.");
    EXPECT_EQ(data_folder_refusal(AdminKind::Split, "C:\\Users\\Ann\\AppData\\Local\\Varnoke", rights), std::nullopt);
    EXPECT_EQ(data_folder_refusal(AdminKind::Whole, "C:\\Windows\\Varnoke", rights), std::nullopt);
}

TEST(AdminOptions, TheUserIsThePersonAtTheDesktop) {
    constexpr uint32_t full = 2, limited = 3, whole = 1;
    using enum UserRightsSource;
    const struct {
        const char* name;
        DesktopUserReading reading;
        UserRightsSource source;
        AdminKind kind;
    } cases[] = {
        {"not elevated", {false, limited, ShellToken::Read, true, false}, Ours, AdminKind::None},
        {"not elevated, UAC off", {false, whole, ShellToken::None}, Ours, AdminKind::None},
        // An administrator who answered the prompt: the split token's own lower rights.
        {"split, shell of our account", {true, full, ShellToken::Read, true, false}, Linked, AdminKind::Split},
        // A standard user typed an administrator's password: the user's are the shell's rights.
        {"split, shell of another account", {true, full, ShellToken::Read, false, false}, Shell, AdminKind::Split},
        {"built-in Administrator for a standard user", {true, whole, ShellToken::Read, false, false}, Shell,
         AdminKind::Split},
        // Whole counts as no lower rights only where the shell runs elevated too.
        {"whole, shell elevated (UAC off)", {true, whole, ShellToken::Read, true, true}, Ours, AdminKind::Whole},
        {"whole, shell of our account not elevated", {true, whole, ShellToken::Read, true, false}, Shell,
         AdminKind::Split},
        {"split, another account's shell elevated", {true, full, ShellToken::Read, false, true}, Ours,
         AdminKind::Whole},
        // Nothing tells the user's rights: every check refuses.
        {"whole, no shell", {true, whole, ShellToken::None}, Unknown, AdminKind::Split},
        {"whole, shell's token unreadable", {true, whole, ShellToken::Unreadable}, Unknown, AdminKind::Split},
        {"split, shell's token unreadable", {true, full, ShellToken::Unreadable}, Unknown, AdminKind::Split},
        // No shell at all (Wine's desktop): the split token is all there is to go by.
        {"split, no shell", {true, full, ShellToken::None}, Linked, AdminKind::Split},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(user_rights_source(c.reading), c.source) << c.name;
        EXPECT_EQ(admin_kind_of_source(c.reading.elevated, user_rights_source(c.reading)), c.kind) << c.name;
    }
}

TEST(AdminOptions, AnElevatedCopyRefusesOtherHostsAndDevices) {
    const struct {
        const char* path;
        bool refused;
    } paths[] = {
        {"\\\\host\\share\\r.txt", true},  {"//host/share", true},        {"\\/host\\share", true},
        {"\\\\?\\C:\\Users\\Ann", true},   {"\\\\?\\UNC\\host\\s", true}, {"\\\\.\\pipe\\x", true},
        {"\\??\\UNC\\host\\s", true},      {"C:\\Users\\Ann\\NUL", true}, {"C:\\x\\com1.txt", true},
        {"lpt9", true},                    {"C:\\x\\CON .log\\r", true},  {"conout$", true},
        {"C:\\Users\\Ann\\r.txt", false},  {"C:\\x\\console.txt", false}, {"C:\\x\\COM10", false},
        {"\\Users\\Ann", false},           {"r.txt", false},              {"", false},
        // Windows opens the superscript ports too, as it does the others.
        {"C:\\x\\COM\u00b9", true},         {"C:\\x\\com\u00b2.txt", true},     {"LPT\u00b3 . .\\r", true},
        {"C:\\x\\Lpt\u00b9 ", true},        {"C:\\x\\COM\u00b9\u00b9", false},   {"C:\\x\\COM\u2074", false},
        {"C:\\x\\COM\u00b9x", false},       {"C:\\x\\AUX\u00b9", false},        {"C:\\x\\\u00b9", false},
        // A colon after the name leads to the device as well.
        {"C:\\x\\COM1:", true},              {"C:\\x\\nul::", true},              {"C:\\x\\com\u00b2 :", true},
        {"C:\\x\\LPT1:.txt", true},
    };
    for (const auto& c : paths) EXPECT_EQ(remote_or_device_path(c.path), c.refused) << c.path;

    const UserRights everywhere{[](const std::string&) { return true; }, [](const std::string&) { return true; }};
    const Args in{"--locked", "\\\\host\\s\\f", "--report-to", "//host/s/r.txt", "--data-dir", "C:\\Users\\Ann\\d",
                  "--locked-check", "\\\\.\\PhysicalDrive0"};
    const Args out{"", "\\\\host\\s\\f", "", "//host/s/r.txt", "--data-dir", "C:\\Users\\Ann\\d", "",
                   "\\\\.\\PhysicalDrive0"};
    const Args refused{"--report-to", "--locked", "--locked-check"};
    for (const AdminKind kind : {AdminKind::Split, AdminKind::Whole}) {
        const TakenArguments taken = taken_arguments(kind, in, everywhere);
        EXPECT_EQ(taken.args, out);
        EXPECT_EQ(taken.refused, refused);
    }
    EXPECT_EQ(taken_arguments(AdminKind::None, in, everywhere).args, in);
}
