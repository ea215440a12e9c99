/*
 * Tests the console startup commands: how startup_list_text groups and formats entries, how
 * startup_console_keys picks the keys to read from the arguments, and how startup_turn turns down
 * malformed or out-of-scope requests before changing anything. CountingSystem hands startup_turn a
 * StartupSystem whose hooks only count calls, so a guard test can show that no change reached the
 * system. On non-Windows builds, listing and turning are checked to report that there is no
 * startup list. On Windows, the test creates a Run value under a test key in HKCU, lists it, turns
 * it off and back on, and deletes the key afterward.
 */
#include "console/startup_modes.h"

#include <gtest/gtest.h>

#include "startup/startup_list.h"

namespace {

// Written without a root prefix and without surrounding backslashes; the Keys test adds a
// backslash at each end to show they are trimmed.
const std::string test_root = "Software\\VarnokeConsoleTest\\Console";
// The id joins a source, a root, a key path and a value name with '|'. Its key lies under
// test_root, so startup_turn treats it as inside the test key.
const std::string test_id = "approved|HKCU|Software\\VarnokeConsoleTest\\Console\\StartupApproved\\Run|Chat";

// Counts every change that reaches the system.
struct CountingSystem {
    // Every hook reaches this counter through the captured this, so the CountingSystem must
    // outlive any StartupSystem it returns.
    int writes = 0;
    // Each of the five hooks set here counts one call and returns 0, so any case that gets past
    // its guards raises writes.
    StartupSystem system() {
        StartupSystem s;
        s.write_approved = [this](RegistryRoot, const std::string&, const std::string&, const std::vector<uint8_t>&) {
            ++writes;
            return uint32_t{0};
        };
        s.delete_approved = [this](RegistryRoot, const std::string&, const std::string&) {
            ++writes;
            return uint32_t{0};
        };
        s.set_task_enabled = [this](const std::string&, bool) {
            ++writes;
            return uint32_t{0};
        };
        s.set_service_start_type = [this](const std::string&, uint32_t) {
            ++writes;
            return uint32_t{0};
        };
        s.set_service_delayed = [this](const std::string&, bool) {
            ++writes;
            return uint32_t{0};
        };
        return s;
    }
};

}  // namespace

// An empty list still prints all three group headings with a count of 0, each after a blank line.
TEST(StartupModes, ListLayout) {
    EXPECT_EQ(startup_list_text({}),
              "\n== Starts when you sign in (0) ==\n"
              "\n== Services that start with Windows (0) ==\n"
              "\n== Part of Windows (0) ==\n");

    StartupItem chat;
    chat.id = "approved|HKCU|K|Chat.lnk";
    // The name is printed as "Chat", while the id keeps the ".lnk" ending.
    chat.name = "Chat.lnk";
    chat.kind = StartupKind::FolderUser;
    chat.company = "Quemby Ltd";
    StartupItem sync;
    sync.id = "service|Sync";
    sync.name = "Sync";
    sync.kind = StartupKind::Service;
    // delayed makes the kind read "starts shortly after Windows", and on = false prints "off" in
    // the first column.
    sync.delayed = true;
    sync.on = false;
    // A company of only a space is left off, so the Sync line ends after its kind.
    sync.company = " ";
    EXPECT_EQ(startup_list_text({chat, sync}),
              "\n== Starts when you sign in (1) ==\n"
              "on   Chat                                     Startup folder, for you, Quemby Ltd\n"
              "     id: approved|HKCU|K|Chat.lnk\n"
              "\n== Services that start with Windows (1) ==\n"
              "off  Sync                                     Service, starts shortly after Windows\n"
              "     id: service|Sync\n"
              "\n== Part of Windows (0) ==\n");
}

// Without --startup-root the default run keys are read; a --startup-root with no value after it
// falls back to them too.
TEST(StartupModes, Keys) {
    EXPECT_EQ(startup_console_keys({"--startup-list"}), startup_run_keys());
    EXPECT_EQ(startup_console_keys({"--startup-list", "--startup-root", "\\" + test_root + "\\"}),
              startup_key_paths(test_root));
    EXPECT_EQ(startup_console_keys({"--startup-list", "--startup-root"}), startup_run_keys());
}

// Code 2 comes from a missing or unknown mode, a missing --id value or a string that is not an id;
// code 3 comes from a missing test root or an entry outside it.
TEST(StartupModes, TurnGuardsChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
        int code;
    };
    // "On" fails like "maybe", so the mode is matched case-sensitively. An approved entry under
    // the real Explorer key, a service or a task is outside test_root and is refused.
    const Case cases[] = {
        {{"--startup-turn"}, "", 2},
        {{"--startup-turn", "maybe", "--id", "x", "--startup-root", "HKCU\\Test"}, "", 2},
        {{"--startup-turn", "On", "--id", test_id, "--startup-root", test_root}, "", 2},
        {{"--startup-turn", "on", "--startup-root", test_root}, "", 2},
        {{"--startup-turn", "on", "--startup-root", test_root, "--id"}, "", 2},
        {{"--startup-turn", "on", "--id", test_id},
         "Only with --startup-root <a test key under HKCU>: the command line never changes the real startup.\n", 3},
        {{"--startup-turn", "off", "--id", "run-user|Chat", "--startup-root", test_root},
         "That is not an entry's id. --startup-list prints them.\n", 2},
        {{"--startup-turn", "off", "--id",
          "approved|HKCU|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run|Chat",
          "--startup-root", test_root},
         "That entry is outside the test key, so it is left alone.\n", 3},
        {{"--startup-turn", "off", "--id", "service|Spooler", "--startup-root", test_root},
         "That entry is outside the test key, so it is left alone.\n", 3},
        {{"--startup-turn", "off", "--id", "task|\\T", "--startup-root", test_root},
         "That entry is outside the test key, so it is left alone.\n", 3},
    };
    // One counter serves every case, so writes adds up across them; a nonzero total shows that
    // some case wrote, but not which one.
    CountingSystem counting;
    for (const Case& c : cases) {
        const StartupTurnOutcome outcome = startup_turn(c.args, true, 1, counting.system());
        // The argument count is printed so that a failing case can be told apart.
        EXPECT_EQ(outcome.text, c.text) << c.args.size();
        EXPECT_EQ(outcome.code, c.code) << outcome.text;
    }
    EXPECT_EQ(counting.writes, 0);
}

#ifndef _WIN32
// Linux has no startup lists: listing says so instead of Windows' empty groups, and a change
// is refused with the same sentence.
TEST(StartupModes, StandIn) {
    testing::internal::CaptureStdout();
    // Even with a test root given, listing prints the single sentence and exits 0.
    EXPECT_EQ(run_startup_list({"--startup-list", "--startup-root", test_root}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "This system has no startup list that Varnoke reads.\n");
    const StartupTurnOutcome outcome =
        startup_turn({"--startup-turn", "off", "--id", test_id, "--startup-root", test_root}, false, 1);
    EXPECT_EQ(outcome.text, "This system has no startup list that Varnoke reads.\n");
    EXPECT_EQ(outcome.code, 1);
}
#else
#include <windows.h>

// Under Wine: an entry under the test key is listed and switched for real.
TEST(StartupModes, ListsAndSwitchesUnderTheTestKey) {
    // Clears anything left from an earlier run so the listing sees only the value made here; the
    // same call at the end cleans up.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\Console");
    HKEY run = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\Console\\Run", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &run, nullptr),
              ERROR_SUCCESS);
    const wchar_t command[] = L"C:\\Apps\\chat.exe --tray";
    // sizeof counts the terminating null, so the stored REG_SZ string includes it.
    ASSERT_EQ(RegSetValueExW(run, L"Chat", 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof(command)),
              ERROR_SUCCESS);
    RegCloseKey(run);

    const std::vector<std::string> list_args = {"--startup-list", "--startup-root", test_root};
    std::string text = startup_list_text(list_startup_items(startup_console_keys(list_args), {}));
    // The entry is listed as on, and its printed id equals test_id, so an id taken from the
    // listing is one startup_turn accepts.
    EXPECT_NE(text.find("on   Chat                                     At sign-in, for you\n     id: " + test_id + "\n"),
              std::string::npos)
        << text;

    const std::vector<std::string> off = {"--startup-turn", "off", "--id", test_id, "--startup-root", test_root};
    StartupTurnOutcome outcome = startup_turn(off, true, 0x01DB'0000'0000'0001);
    // With no approved value yet, the previous state is reported as none.
    EXPECT_EQ(outcome.text, "Turned off. Before: none\n");
    EXPECT_EQ(outcome.code, 0);
    text = startup_list_text(list_startup_items(startup_console_keys(list_args), {}));
    EXPECT_NE(text.find("off  Chat "), std::string::npos) << text;

    const std::vector<std::string> on = {"--startup-turn", "on", "--id", test_id, "--startup-root", test_root};
    outcome = startup_turn(on, true, 0);
    // Turning back on reports, as Before, the approved value the off step left, printed as hex
    // bytes.
    EXPECT_EQ(outcome.text, "Turned on. Before: 03000000010000000000db01\n");
    EXPECT_EQ(outcome.code, 0);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeConsoleTest\\Console");
}
#endif
