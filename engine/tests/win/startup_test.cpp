// The startup entries on Wine's real registry, startup folder, Task Scheduler and services.
#include "startup/startup_list.h"
#include "startup/startup_switch.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "actions/log.h"
#include "base/unicode.h"
#include "scratch_folder.h"
#include "settings/switches.h"
#include "startup/start_with_windows.h"
#include "sys/env.h"
#include "sys/registry.h"
#include "sys/win.h"

namespace {

// The approved root as a string, so ids and approved key paths for the real keys can be built by
// concatenation. The test key's ids are built from keys.approved instead (see
// OversizedValuesDoNotHideTheRest).
const std::string fixed(startup_approved_root_path);
// One name serves as the Run value, its approved value and the startup folder shortcut's file
// stem, so clean() can remove each by this name alone.
const std::string entry_name = "VarnokeStartupTestEntry";

// The data is written as UTF-16 with its terminating NUL counted: 1023 characters take (1023 + 1)
// * 2 = 2048 bytes. The type parameter lets a test write REG_EXPAND_SZ as well as REG_SZ.
void set_string(HKEY root, const std::string& key, const std::string& name, const std::wstring& data,
                DWORD type = REG_SZ) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, to_wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              &opened, nullptr),
              ERROR_SUCCESS);
    // Closes the opened key on every return after the create succeeded, including a failed
    // ASSERT_EQ on the write. A fatal assertion here leaves only this helper; the calling test
    // goes on running.
    UniqueKey owned(opened);
    ASSERT_EQ(RegSetValueExW(opened, to_wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The result is ignored: a value or key that is already missing is the usual case when clean()
// runs before a test.
void delete_value(const std::string& key, const std::string& name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, to_wide(key).c_str(), to_wide(name).c_str());
}

// The pointer points into items. It must not be used once that vector is reassigned, which is why
// the tests call find_id again after each new listing. Yields nullptr when no item has the id.
const StartupItem* find_id(const std::vector<StartupItem>& items, const std::string& id) {
    for (const StartupItem& item : items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// Removes what a test made under the real keys and the test key, before and after it.
class StartupScratch : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Runs before and after each test, so a test that stopped halfway leaves nothing for the next
    // one. The StartupFolder approved value is removed under the fixed root, while the Run one
    // uses the real keys' approved path. All failures are ignored, and remove with an error_code
    // does not throw.
    static void clean() {
        const StartupKeys real = startup_run_keys();
        delete_value(real.run, entry_name);
        delete_value(real.approved + "\\Run", entry_name);
        delete_value(fixed + "\\StartupFolder", entry_name + ".lnk");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VarnokeTest");
        if (const auto folder = user_startup_folder()) {
            std::error_code error;
            std::filesystem::remove(std::filesystem::path(to_wide(*folder + "\\" + entry_name + ".lnk")), error);
        }
    }
    // Built from APPDATA, not asked of the shell. Without APPDATA it gives nullopt: clean() then
    // skips the shortcut, and the tests that need the folder fail on their ASSERT.
    static std::optional<std::string> user_startup_folder() {
        const auto app_data = env_var("APPDATA");
        if (!app_data) return std::nullopt;
        return *app_data + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    }
};

}  // namespace

// A Run value is listed, switched off and on through its approved value, then both switches are
// undone through the action log in reverse order.
TEST_F(StartupScratch, RunValueListsSwitchesAndPutsBack) {
    const StartupKeys keys = startup_run_keys();
    set_string(HKEY_CURRENT_USER, keys.run, entry_name, L"\"C:\\Program Files\\Quemby\\quemby.exe\" --tray");
    // The id has the form approved|HKCU|<approved key>\Run|<value name>.
    const std::string id = "approved|HKCU|" + fixed + "\\Run|" + entry_name;

    // The empty second argument names no extra services to list.
    std::vector<StartupItem> items = list_startup_items(keys, {});
    const StartupItem* item = find_id(items, id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->on);
    EXPECT_EQ(item->kind, StartupKind::RunUser);
    // The file is the quoted program path without its arguments: "C:\Program
    // Files\Quemby\quemby.exe" --tray gives C:\Program Files\Quemby\quemby.exe.
    EXPECT_EQ(item->file, "C:\\Program Files\\Quemby\\quemby.exe");
    EXPECT_FALSE(item->windows_own);

    const auto target = parse_startup_id(id);
    ASSERT_TRUE(target);
    // The stamp only has to match between the switch and approval_off_value in the check below.
    const uint64_t stamp = 0x01DB'0102'0304'0506;
    const StartupSwitchResult off = switch_startup_item(*target, false, stamp);
    ASSERT_TRUE(off.ok()) << off.error;
    // No approved value existed before the first switch, so the recorded previous state reads
    // "none".
    EXPECT_EQ(registry_value_text(*off.before), "none");
    EXPECT_EQ(read_approved_value(RegistryRoot::CurrentUser, keys.approved + "\\Run", entry_name),
              approval_off_value(stamp));
    items = list_startup_items(keys, {});
    ASSERT_NE(find_id(items, id), nullptr);
    EXPECT_FALSE(find_id(items, id)->on);

    const StartupSwitchResult on = switch_startup_item(*target, true, stamp);
    ASSERT_TRUE(on.ok()) << on.error;
    // The switch on records the off value the first switch wrote, so undoing it can write that
    // value back.
    EXPECT_EQ(registry_value_text(*on.before), registry_value_text(ApprovedBytes{approval_off_value(stamp)}));
    EXPECT_EQ(read_approved_value(RegistryRoot::CurrentUser, keys.approved + "\\Run", entry_name), approval_on_value());

    // Undo of the switch on puts the off value back; undo of the first switch ("none") deletes it.
    ActionLog log;
    // Copied from the second listing, in which the entry shows off. Both log entries are made from
    // this copy.
    StartupItem listed = *find_id(items, id);
    log_append(log, startup_change_entry(listed, *target, false, off, true));
    log_append(log, startup_change_entry(listed, *target, true, on, true));
    // Entries are undone newest first: entry 2 puts the off value back. Entry 1's previous state
    // was "none", so its undo deletes the approved value, which then reads nullopt. Each undo
    // appends its own entry, whose undoes field names the entry it reversed.
    EXPECT_TRUE(undo_startup_change(log, 2, std::get<UndoChange>(log.entries[1].undo), keys, true, 1));
    EXPECT_EQ(read_approved_value(RegistryRoot::CurrentUser, keys.approved + "\\Run", entry_name),
              approval_off_value(stamp));
    EXPECT_TRUE(undo_startup_change(log, 1, std::get<UndoChange>(log.entries[0].undo), keys, true, 2));
    EXPECT_EQ(read_approved_value(RegistryRoot::CurrentUser, keys.approved + "\\Run", entry_name), std::nullopt);
    EXPECT_EQ(log.entries.back().text, "Turned " + entry_name + " back on at startup.");
    EXPECT_EQ(log.entries.back().undoes, 1u);
}

// The shortcut is made through the shell's COM objects: IShellLinkW sets the target and arguments,
// and its IPersistFile saves the .lnk. Both interfaces are released before CoUninitialize.
TEST_F(StartupScratch, ShortcutInTheStartupFolder) {
    const auto folder = user_startup_folder();
    ASSERT_TRUE(folder);
    std::filesystem::create_directories(std::filesystem::path(to_wide(*folder)));
    const std::string path = *folder + "\\" + entry_name + ".lnk";
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        IShellLinkW* link = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void**>(&link))));
        link->SetPath(L"C:\\windows\\notepad.exe");
        link->SetArguments(L"--quiet");
        IPersistFile* file = nullptr;
        ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
        EXPECT_TRUE(SUCCEEDED(file->Save(to_wide(path).c_str(), TRUE)));
        file->Release();
        link->Release();
        CoUninitialize();
    }
    // Folder entries take their id from the StartupFolder approved key and the file name with its
    // .lnk.
    const std::string id = "approved|HKCU|" + fixed + "\\StartupFolder|" + entry_name + ".lnk";
    std::vector<StartupItem> items = list_startup_items(startup_run_keys(), {});
    const StartupItem* item = find_id(items, id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, StartupKind::FolderUser);
    ASSERT_TRUE(item->file);
    // Only the end is compared, and without regard to case, so the drive and folders the shell
    // reports for the target do not matter.
    EXPECT_TRUE(ascii_iends_with(*item->file, "\\notepad.exe")) << *item->file;
    // The command quotes the target and then appends the arguments set on the link.
    EXPECT_TRUE(item->command.ends_with("\" --quiet")) << item->command;
    // The display name drops the .lnk that the item's name carries.
    EXPECT_EQ(startup_display_name(item->name), entry_name);

    // The stamp value is arbitrary here. Switched off, the shortcut stays listed but shows off.
    const StartupSwitchResult off = switch_startup_item(*parse_startup_id(id), false, 7);
    ASSERT_TRUE(off.ok()) << off.error;
    items = list_startup_items(startup_run_keys(), {});
    ASSERT_NE(find_id(items, id), nullptr);
    EXPECT_FALSE(find_id(items, id)->on);
}

// Uses keys under the test root, so the real Run keys are untouched. The value with 5000-character
// data and the value with a 600-character name are left out, while the values after them are still
// listed.
TEST_F(StartupScratch, OversizedValuesDoNotHideTheRest) {
    const StartupKeys keys = startup_key_paths("Software\\VarnokeTest\\Startup");
    set_string(HKEY_CURRENT_USER, keys.run, "A long data", std::wstring(5000, L'x'));
    set_string(HKEY_CURRENT_USER, keys.run, std::string(600, 'n'), L"C:\\long-name.exe");
    set_string(HKEY_CURRENT_USER, keys.run, "B after", L"C:\\b.exe");
    set_string(HKEY_CURRENT_USER, keys.run, "C expand", L"%SystemRoot%\\c.exe", REG_EXPAND_SZ);
    set_string(HKEY_CURRENT_USER, keys.run_once, "D once", L"C:\\d.exe");

    const std::vector<StartupItem> items = list_startup_items(keys, {});
    std::vector<std::string> names;
    for (const StartupItem& item : items) {
        if (item.kind == StartupKind::RunUser || item.kind == StartupKind::RunOnceUser) names.push_back(item.name);
    }
    // Sorted because the test does not rely on the order of the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B after", "C expand", "D once"}));
    const StartupItem* expand = find_id(items, "approved|HKCU|" + keys.approved + "\\Run|C expand");
    ASSERT_NE(expand, nullptr);
    // The command keeps the REG_EXPAND_SZ text as written; only the file is expanded, with
    // %SystemRoot% giving a path ending in \windows\c.exe.
    EXPECT_EQ(expand->command, "%SystemRoot%\\c.exe");
    ASSERT_TRUE(expand->file);
    EXPECT_TRUE(ascii_iends_with(*expand->file, "\\windows\\c.exe")) << *expand->file;
    // RunOnce entries carry an id of their own form, runonce-user|<name>, not an approved key
    // path.
    EXPECT_NE(find_id(items, "runonce-user|D once"), nullptr);
}

// Every switch in this test is expected to fail, or to concern names that do not exist, so nothing
// real is changed.
TEST_F(StartupScratch, MissingTaskAndWineServices) {
    // A missing task gives 2 (0x80070002), one in a missing folder 3; both read as gone.
    const StartupSwitchResult gone = switch_startup_item(TaskTarget{"\\VarnokeNoSuchTask"}, false, 0);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error, 2u);
    EXPECT_EQ(startup_failure_note(gone.error, true), "It is no longer there. The list is read again.");
    const StartupSwitchResult no_folder = switch_startup_item(TaskTarget{"\\VarnokeNoFolder\\Task"}, true, 0);
    // A task under a missing folder fails with 3 rather than 2, and both are treated as gone.
    EXPECT_EQ(no_folder.error, 3u);
    EXPECT_TRUE(list_startup_tasks(0).empty());

    // Wine's automatic services are listed, never delayed; a manual one only as an extra name.
    const std::vector<StartupItem> items = list_startup_items(startup_run_keys(), {"Spooler", "NoSuchService"});
    size_t services = 0;
    for (const StartupItem& item : items) {
        if (item.kind != StartupKind::Service) continue;
        ++services;
        EXPECT_FALSE(item.delayed) << item.id;
        EXPECT_NE(item.id, "service|NoSuchService");
    }
    EXPECT_GT(services, 0u);
    // A switch of a missing service fails, and the error number is checked as it stands.
    EXPECT_EQ(switch_startup_item(ServiceTarget{"NoSuchService"}, true, 0).error, 1060u);
}

// A service turned off on Startup comes back on through the action log's undo. Wine refuses a
// write of the delayed-start flag, which turning back on leaves as it was and so never writes.
TEST_F(StartupScratch, AServiceTurnedOffComesBackOnThroughTheActionLog) {
    // Takes the first service that is on and not marked as Windows' own. Switching it off changes
    // the prefix itself, not a scratch key.
    const std::vector<StartupItem> items = list_startup_items(startup_run_keys(), {});
    const auto service = std::find_if(items.begin(), items.end(), [](const StartupItem& item) {
        return item.kind == StartupKind::Service && item.on && !item.windows_own;
    });
    ASSERT_NE(service, items.end());
    const std::optional<StartupTarget> target = startup_item_target(*service, startup_run_keys());
    ASSERT_TRUE(target);
    const StartupSwitchResult off = switch_startup_item(*target, false, 0);
    ASSERT_TRUE(off.ok()) << off.error;

    ScratchFolder folder;
    // The log file lies in a fresh scratch folder, so the log starts out with no entries from
    // other runs.
    ActionLog log = load_action_log(folder.file("actions.log"));
    log_append(log, startup_change_entry(*service, *target, false, off, true));
    const LogEntry logged = log.entries.back();
    // The entry must carry an UndoChange; any other alternative means the change cannot be undone,
    // and its text and note are printed.
    ASSERT_TRUE(std::holds_alternative<UndoChange>(logged.undo)) << logged.text << " " << logged.note;
    const bool undone =
        undo_startup_change(log, logged.id, std::get<UndoChange>(logged.undo), startup_run_keys(), true, 0);
    // When the undo fails, the service's earlier state is written back directly, so the other
    // tests in the same prefix still find it on.
    if (!undone) write_startup_state(*target, *off.before);  // the prefix as it was for the other tests
    EXPECT_TRUE(undone) << log.entries.back().text << " " << log.entries.back().note;
    EXPECT_EQ(log.entries.back().text, startup_change_text(StartupKind::Service, true, false, logged.name));
    const std::vector<StartupItem> after = list_startup_items(startup_run_keys(), {});
    const StartupItem* again = find_id(after, service->id);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->on);
}

// set_autostart gives a false result each time it succeeds here, including removing a value that
// is already gone.
TEST_F(StartupScratch, AutostartValue) {
    const std::string key = "Software\\VarnokeTest\\Run";
    EXPECT_FALSE(autostart_value_present(key));
    EXPECT_FALSE(set_autostart(key, true, "\"C:\\Program Files\\Varnoke\\varnoke.exe\" --startup"));
    EXPECT_TRUE(autostart_value_present(key));
    EXPECT_EQ(reg_get_string(RegistryRoot::CurrentUser, key, "Varnoke"),
              "\"C:\\Program Files\\Varnoke\\varnoke.exe\" --startup");
    EXPECT_FALSE(set_autostart(key, false, ""));
    EXPECT_FALSE(autostart_value_present(key));
    EXPECT_FALSE(set_autostart(key, false, ""));  // already gone

    set_string(HKEY_CURRENT_USER, key, "Varnoke", L"%ProgramFiles%\\v.exe", REG_EXPAND_SZ);
    // An expandable value does not count as present, even under the right name.
    EXPECT_FALSE(autostart_value_present(key));
    // 1023 characters plus the NUL are (1023 + 1) * 2 = 2048 bytes and still count as present.
    // 1024 characters make 2050 bytes, which do not.
    set_string(HKEY_CURRENT_USER, key, "Varnoke", std::wstring(1023, L'v'));  // 2,048 bytes with its NUL
    EXPECT_TRUE(autostart_value_present(key));
    set_string(HKEY_CURRENT_USER, key, "Varnoke", std::wstring(1024, L'v'));
    EXPECT_FALSE(autostart_value_present(key));

    // Turning on writes the quoted path followed by --startup and reports the note shown to the
    // user.
    const StartWithWindows shown = set_start_with_windows("C:\\V\\varnoke.exe", key, true);
    EXPECT_EQ(shown, (StartWithWindows{true, "Starts in the notification area at sign-in, without administrator rights."}));
    EXPECT_EQ(reg_get_string(RegistryRoot::CurrentUser, key, "Varnoke"), "\"C:\\V\\varnoke.exe\" --startup");
    EXPECT_EQ(set_start_with_windows("C:\\V\\varnoke.exe", key, false), (StartWithWindows{false, ""}));
    // Without a program path nothing is written; the result reports off with a refusal note.
    EXPECT_EQ(set_start_with_windows(std::nullopt, key, true),
              (StartWithWindows{false, "Windows would not change that setting. Nothing was changed."}));
}

// Turned off in Windows' Startup settings, the program's Run value stays and an "off" value
// appears beside Explorer's: the switch shows off, and turning it on clears Windows' off.
TEST_F(StartupScratch, StartWithWindowsFollowsWindowsSwitch) {
    // The approved key sits beside the Run key under the test root, at StartupApproved\Run.
    const std::string key = "Software\\VarnokeTest\\Run";
    const std::string approved = "Software\\VarnokeTest\\StartupApproved\\Run";
    ASSERT_TRUE(set_start_with_windows("C:\\V\\varnoke.exe", key, true).on);
    // write_approved_value yields 0 when it succeeds. The off value alone makes
    // start_with_windows_on false while the Run value stays present.
    ASSERT_EQ(write_approved_value(RegistryRoot::CurrentUser, approved, "Varnoke", approval_off_value(133'000'000'000'000'000)), 0u);
    EXPECT_TRUE(autostart_value_present(key));
    EXPECT_FALSE(start_with_windows_on(key));

    // Turning on while Windows' off value is there replaces that value with approval_on_value.
    EXPECT_TRUE(set_start_with_windows("C:\\V\\varnoke.exe", key, true).on);
    EXPECT_TRUE(start_with_windows_on(key));
    EXPECT_EQ(read_approved_value(RegistryRoot::CurrentUser, approved, "Varnoke"), approval_on_value());

    // Off removes the Run value; Windows' on value beside it changes nothing.
    EXPECT_EQ(set_start_with_windows("C:\\V\\varnoke.exe", key, false), (StartWithWindows{false, ""}));
    EXPECT_FALSE(start_with_windows_on(key));
}

// A service read by its name carries the display name the list of services gives it, so an
// entry names a service alike whether it starts with Windows or not.
TEST(StartupServices, OneReadByNameHasTheListsDisplayName) {
    // Counts services whose display name differs from their service name, so the comparison is not
    // passing only because the two are equal.
    size_t named_apart = 0;
    for (const ServiceConfigReading& listed : list_service_configs()) {
        const Result<ServiceConfigReading> read = read_service_config(listed.name);
        ASSERT_TRUE(read) << listed.name << ": " << read.error().message;
        EXPECT_EQ(read->display_name, listed.display_name) << listed.name;
        if (listed.display_name != listed.name) ++named_apart;
    }
    EXPECT_GT(named_apart, 0u);
}
