#include "settings/installer.h"

#include <gtest/gtest.h>

#include "sys/env.h"

// The uninstall takes the Task Manager value back through Windows' permission prompt, which a
// standard user's PC shows and Wine never does: the value read back afterwards decides, and the
// prompt's answer only words why a value stayed.
// The setup writes nothing where the user's own rights could not: the first such place is named.
TEST(Setup, PlacesBeyondTheUsersRightsAreNamed) {
    const InstallPlaces places = user_install_places("C:\\Users\\u\\AppData\\Local", "C:\\Start\\Programs");
    struct Case {
        std::string folder_refused;  // the folder the user's rights may not change; "" none
        bool key_refused;
        std::optional<std::string> named;
    };
    const std::string start_menu = parent_folder(places.shortcut);
    const Case cases[] = {
        {"", false, std::nullopt},
        {places.root, false, places.root},
        {start_menu, false, start_menu},
        {places.data_folder, true, places.data_folder},
        {"", true, "HKEY_CURRENT_USER\\" + places.uninstall_key},
    };
    for (const Case& c : cases) {
        const auto folder = [&](const std::string& f) { return f != c.folder_refused; };
        const auto key = [&](const std::string&) { return !c.key_refused; };
        EXPECT_EQ(place_beyond_user(places, folder, key), c.named) << c.folder_refused;
    }
}

TEST(Uninstall, TaskManagerValueReadBackDecides) {
    using Kind = ElevatedRun::Kind;
    const struct {
        Kind run;
        bool ours_after;
        TaskmgrRemoval removal;
    } cases[] = {
        {Kind::Ran, false, TaskmgrRemoval::Removed},
        {Kind::Ran, true, TaskmgrRemoval::Failed},  // the step ran and Windows refused it
        {Kind::Declined, true, TaskmgrRemoval::Declined},
        {Kind::Failed, true, TaskmgrRemoval::Failed},  // no prompt: the updater could not be started
        {Kind::Declined, false, TaskmgrRemoval::Removed},  // taken away meanwhile, by Settings
        {Kind::Failed, false, TaskmgrRemoval::Removed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskmgr_removal(c.run, c.ours_after), c.removal)
            << static_cast<int>(c.run) << " " << c.ours_after;
}

TEST(Uninstall, TaskManagerValueLeftSaysWhatAndHowToUndo) {
    const ShellRoots machine;
    EXPECT_EQ(taskmgr_left_message(TaskmgrRemoval::Declined, machine, 1223),
              "Varnoke was not removed, because Ctrl+Shift+Esc still opens Varnoke for everyone on this PC and "
              "Windows' permission to change that was not given: uninstall again and allow Windows' prompt, or "
              "open Varnoke's Settings and turn off \"Open Varnoke with Ctrl+Shift+Esc\", or have an administrator "
              "delete the value \"Debugger\" under HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
              "NT\\CurrentVersion\\Image File Execution Options\\taskmgr.exe.");
    EXPECT_NE(taskmgr_left_message(TaskmgrRemoval::Failed, machine, 0).find("and Windows would not change that:"),
              std::string::npos);
    const std::string user =
        taskmgr_left_message(TaskmgrRemoval::Failed, shell_roots({"--taskmgr-root", "Software\\T"}), 5);
    EXPECT_NE(user.find("Windows would not change that ("), std::string::npos);
    EXPECT_NE(user.find("under HKEY_CURRENT_USER\\Software\\T\\taskmgr.exe."), std::string::npos);
}
