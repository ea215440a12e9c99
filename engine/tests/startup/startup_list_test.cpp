#include "startup/startup_list.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::optional<std::string> fake_expand(const std::string& text) {
    std::string out = text;
    const std::pair<const char*, const char*> vars[] = {{"%SystemRoot%", "C:\\Windows"},
                                                        {"%ProgramFiles%", "C:\\Program Files"}};
    for (const auto& [name, value] : vars) {
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name)) out.replace(at, strlen(name), value);
    }
    return out;
}

std::vector<uint8_t> sz(std::u16string_view text) {
    std::vector<uint8_t> data;
    for (char16_t unit : text) {
        data.push_back(static_cast<uint8_t>(unit & 0xFF));
        data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// A PC made of plain data: keyed values, folders, shortcuts, tasks and services.
struct FakePc {
    std::map<std::string, std::vector<RegistryValueReading>> keys;  // "HKCU\key"
    std::map<std::string, std::vector<uint8_t>> approved;           // "HKCU\key\value"
    std::map<std::string, std::vector<FolderEntryReading>> folders;
    std::map<std::string, ShortcutReading> shortcuts;
    std::vector<TaskReading> tasks;
    std::vector<ServiceConfigReading> services;
    std::map<std::string, VersionStrings> versions;
    mutable std::vector<std::string> version_reads;

    static std::string root_name(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? "HKCU" : "HKLM"; }

    StartupSystem system() const {
        StartupSystem s;
        s.registry_values = [this](RegistryRoot root, const std::string& key) {
            const auto found = keys.find(root_name(root) + "\\" + key);
            return found == keys.end() ? std::vector<RegistryValueReading>{} : found->second;
        };
        s.approved_value = [this](RegistryRoot root, const std::string& key,
                                  const std::string& value) -> std::optional<std::vector<uint8_t>> {
            const auto found = approved.find(root_name(root) + "\\" + key + "\\" + value);
            if (found == approved.end()) return std::nullopt;
            return found->second;
        };
        s.folder_entries = [this](const std::string& folder) {
            const auto found = folders.find(folder);
            return found == folders.end() ? std::vector<FolderEntryReading>{} : found->second;
        };
        s.shortcut = [this](const std::string& path) -> std::optional<ShortcutReading> {
            const auto found = shortcuts.find(path);
            if (found == shortcuts.end()) return std::nullopt;
            return found->second;
        };
        s.tasks = [this](size_t) { return tasks; };
        s.services = [this] { return services; };
        s.service_config = [this](const std::string& name) -> Result<ServiceConfigReading> {
            for (const ServiceConfigReading& config : services) {
                if (config.name == name) return config;
            }
            return Error{"gone", 1060};
        };
        s.expand = fake_expand;
        s.version_strings = [this](const std::string& path) {
            version_reads.push_back(path);
            const auto found = versions.find(path);
            return found == versions.end() ? VersionStrings{} : found->second;
        };
        s.env = [](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "APPDATA") return "C:\\Users\\Ann\\AppData\\Roaming";
            if (std::string_view(name) == "ProgramData") return "C:\\ProgramData";
            return std::nullopt;
        };
        s.windows_folder = [] { return std::string("C:\\Windows\\"); };
        return s;
    }
};

const std::string user_startup = "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
const std::string approved_root(startup_approved_root_path);

}  // namespace

TEST(StartupList, CommandLineFile) {
    struct Case {
        const char* command;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\Tool\\tool.exe\" --tray", "C:\\Program Files\\Tool\\tool.exe"},
        {"C:\\Program Files\\Tool\\tool.exe --tray", "C:\\Program Files\\Tool\\tool.exe"},
        {"  C:\\Program Files\\Tool\\tool.exe  ", "C:\\Program Files\\Tool\\tool.exe"},
        {"C:\\Apps\\my.exe\\bin\\run.exe /s", "C:\\Apps\\my.exe\\bin\\run.exe"},
        {"C:\\Apps\\Tool.EXE -x", "C:\\Apps\\Tool.EXE"},
        {"C:\\a\\start.cmd x.exe", "C:\\a\\start.cmd"},
        {"\"C:\\Unclosed\\tool.exe", "C:\\Unclosed\\tool.exe"},
        {"C:\\Tools\\noext /x", "C:\\Tools\\noext"},
        {"rundll32.exe C:\\Tools\\x.dll,Start", "C:\\Tools\\x.dll"},
        {"rundll32.exe shell32,Start", "rundll32.exe"},
        {"C:\\Windows\\System32\\RUNDLL32.EXE \"C:\\My Tools\\x.dll\",Start", "C:\\My Tools\\x.dll"},
        {"rundll32 x.dll,Start", "x.dll"},
        {"wscript.exe //B \"C:\\Scripts\\My Job.vbs\"", "C:\\Scripts\\My Job.vbs"},
        {"cscript.exe //B", "cscript.exe"},
        {"%SystemRoot%\\system32\\tool.exe /x", "C:\\Windows\\system32\\tool.exe"},
        {"\"%ProgramFiles%\\App\\app.exe\"", "C:\\Program Files\\App\\app.exe"},
        {"%NoSuchVariable%\\app.exe", "%NoSuchVariable%\\app.exe"},
        {"     ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(command_line_file(c.command, fake_expand), c.file) << c.command;
    // An expansion that fails keeps the text.
    EXPECT_EQ(command_line_file("%A%\\b.exe", [](const std::string&) { return std::optional<std::string>(); }),
              "%A%\\b.exe");
}

TEST(StartupList, RegistryStringData) {
    struct Case {
        std::vector<uint8_t> data;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{0x41}, ""},
        {{0x41, 0x00, 0x42}, "A"},
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},
        {{0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {{0x00, 0xD8, 0x41, 0x00}, "\xEF\xBF\xBD" "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(registry_string_data(c.data), c.text);
}

TEST(StartupList, DisplayNames) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Notes.lnk", "Notes"},
        {"Notes.LNK", "Notes.LNK"},
        {"\\Vendor\\Updater", "Updater"},
        {"OneSync Update - S-1-5-21-1234-5678-9012-1001", "OneSync Update"},
        {"Sync_S-1-5-21-77", "Sync"},
        {"S-1-5-21-1234", "S-1-5-21-1234"},
        {"Task - S-1-5-21-abc", "Task - S-1-5-21-abc"},
        {"Task S-1-5", "Task S-1-5"},
        {"--S-1-5-21-99", "--S-1-5-21-99"},
        {"Plain", "Plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(startup_display_name(c.name), c.shown) << c.name;
}

TEST(StartupList, GroupsAndOrders) {
    auto item = [](const char* name, StartupKind kind, bool own) {
        StartupItem i;
        i.name = name;
        i.kind = kind;
        i.windows_own = own;
        return i;
    };
    const std::vector<StartupItem> items = {
        item("zeta", StartupKind::RunUser, false),     item("Beta.lnk", StartupKind::FolderUser, false),
        item("Svc B", StartupKind::Service, false),    item("beta", StartupKind::Task, false),
        item("Defender", StartupKind::Service, true),  item("Alpha", StartupKind::RunMachine, false),
        item("Svc A", StartupKind::Service, false),    item("Audio", StartupKind::Task, true),
        item("\xC3\x89" "clair", StartupKind::RunUser, false),
    };
    const StartupGroups groups = group_startup_items(items);
    auto names = [](const std::vector<const StartupItem*>& group) {
        std::vector<std::string> out;
        for (const StartupItem* i : group) out.push_back(i->name);
        return out;
    };
    // "Beta.lnk" and "beta" share the display name "beta" and keep their listing order.
    EXPECT_EQ(names(groups.programs),
              (std::vector<std::string>{"Alpha", "Beta.lnk", "beta", "zeta", "\xC3\x89" "clair"}));
    EXPECT_EQ(names(groups.services), (std::vector<std::string>{"Svc A", "Svc B"}));
    EXPECT_EQ(names(groups.windows_own), (std::vector<std::string>{"Audio", "Defender"}));
}

TEST(StartupList, ListsEveryPlace) {
    FakePc pc;
    const StartupKeys keys = startup_run_keys();
    pc.keys["HKCU\\" + keys.run] = {
        {"Chat", reg_type_sz, sz(u"\"C:\\Program Files\\Chat\\chat.exe\" --min")},
        {"", reg_type_sz, sz(u"C:\\default.exe")},                 // the default value: skipped
        {"Number", 4, {1, 0, 0, 0}},                                // not text: skipped
        {"Expand", reg_type_expand_sz, sz(u"%SystemRoot%\\x.exe")},  // expanded only for the file
        {"Short", reg_type_sz, {0x41}},
    };
    pc.keys["HKCU\\" + keys.run_once] = {{"Setup", reg_type_sz, sz(u"C:\\setup.exe")}};
    pc.keys["HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"] = {
        {"Audio", reg_type_sz, sz(u"C:\\WINDOWS\\System32\\audio.exe")}};
    pc.approved["HKCU\\" + approved_root + "\\Run\\Chat"] = {0x03, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    pc.approved["HKCU\\" + approved_root + "\\Run\\Expand"] = {0x06};
    pc.folders[user_startup] = {{"desktop.ini", false}, {"Sub", true},       {"Notes.lnk", false},
                                {"Broken.lnk", false},  {"run.bat", false}};
    pc.shortcuts[user_startup + "\\Notes.lnk"] = {"C:\\Apps\\notes.exe", "--quiet"};
    pc.shortcuts[user_startup + "\\Broken.lnk"] = {"", ""};
    pc.approved["HKCU\\" + approved_root + "\\StartupFolder\\run.bat"] = {0x07};
    pc.tasks = {
        {"Updater", "\\Vendor\\Updater", true, false, true, true, "C:\\Program Files\\Vendor\\up.exe", "/check"},
        {"Both", "\\Both", false, true, true, true, "\"C:\\b.exe\"", ""},
        {"Maint", "\\Microsoft\\Windows\\Maint", true, true, false, false, "", ""},
    };
    pc.services = {
        {"Spooler", "Print Spooler", "C:\\Windows\\System32\\spoolsv.exe", 2, false},
        {"Manual", "Manual One", "C:\\m.exe", 3, false},
        {"Empty", "No Program", "", 2, true},
        {"VendorSvc", "Vendor Service", "\"C:\\Program Files\\Vendor\\svc.exe\" -k", 2, true},
    };
    pc.versions["C:\\Windows\\System32\\spoolsv.exe"] = {"Spooler", "Microsoft Corporation"};
    pc.versions["C:\\WINDOWS\\System32\\audio.exe"] = {"Audio", "Microsoft Corporation"};
    pc.versions["C:\\Program Files\\Vendor\\svc.exe"] = {"Vendor", "Vendor Inc."};

    const std::vector<StartupItem> items = list_startup_items(keys, {"Manual", "Spooler", "Gone"}, pc.system());
    std::vector<std::string> ids;
    for (const StartupItem& i : items) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "approved|HKCU|" + approved_root + "\\Run|Chat",
                       "approved|HKCU|" + approved_root + "\\Run|Expand",
                       "approved|HKCU|" + approved_root + "\\Run|Short",
                       "runonce-user|Setup",
                       "approved|HKLM|" + approved_root + "\\Run|Audio",
                       "approved|HKCU|" + approved_root + "\\StartupFolder|Notes.lnk",
                       "approved|HKCU|" + approved_root + "\\StartupFolder|Broken.lnk",
                       "approved|HKCU|" + approved_root + "\\StartupFolder|run.bat",
                       "task|\\Vendor\\Updater",
                       "task|\\Both",
                       "task|\\Microsoft\\Windows\\Maint",
                       "service|Spooler",
                       "service|Empty",
                       "service|VendorSvc",
                       "service|Manual",
                   }));
    ASSERT_EQ(items.size(), 15u);
    const StartupItem& chat = items[0];
    EXPECT_EQ(chat.file, "C:\\Program Files\\Chat\\chat.exe");
    EXPECT_FALSE(chat.on);
    EXPECT_EQ(items[1].command, "%SystemRoot%\\x.exe");
    EXPECT_EQ(items[1].file, "C:\\Windows\\x.exe");
    EXPECT_TRUE(items[1].on);
    EXPECT_EQ(items[2].command, "");
    EXPECT_EQ(items[2].file, std::nullopt);
    EXPECT_EQ(items[3].kind, StartupKind::RunOnceUser);

    const StartupItem& audio = items[4];  // in the Windows folder (any case), by Microsoft
    EXPECT_TRUE(audio.windows_own);
    EXPECT_EQ(audio.company, "Microsoft Corporation");

    EXPECT_EQ(items[5].command, "\"C:\\Apps\\notes.exe\" --quiet");
    EXPECT_EQ(items[5].file, "C:\\Apps\\notes.exe");
    EXPECT_EQ(items[6].command, user_startup + "\\Broken.lnk");
    EXPECT_EQ(items[6].file, std::nullopt);
    EXPECT_EQ(items[7].file, user_startup + "\\run.bat");
    EXPECT_FALSE(items[7].on);

    EXPECT_TRUE(items[8].at_boot);
    EXPECT_EQ(items[8].command, "\"C:\\Program Files\\Vendor\\up.exe\" /check");
    EXPECT_EQ(items[8].file, "C:\\Program Files\\Vendor\\up.exe");
    EXPECT_FALSE(items[9].at_boot);
    EXPECT_FALSE(items[9].on);
    EXPECT_EQ(items[9].command, "\"C:\\b.exe\"");
    EXPECT_EQ(items[10].command, "");
    EXPECT_TRUE(items[10].windows_own);

    EXPECT_EQ(items[11].name, "Print Spooler");
    EXPECT_TRUE(items[11].windows_own);
    EXPECT_TRUE(items[12].windows_own);  // a service without a program file
    EXPECT_TRUE(items[12].delayed);
    EXPECT_FALSE(items[13].windows_own);
    EXPECT_EQ(items[14].name, "Manual One");  // an extra name: listed, off, named as when it was on
    EXPECT_FALSE(items[14].on);

    // One version read per distinct file that has a folder part.
    std::vector<std::string> reads = pc.version_reads;
    std::sort(reads.begin(), reads.end());
    EXPECT_TRUE(std::adjacent_find(reads.begin(), reads.end()) == reads.end());
}

TEST(StartupList, ReadsEachFileVersionOnce) {
    FakePc pc;
    const StartupKeys keys = startup_key_paths("Software\\VarnokeTest");
    pc.keys["HKCU\\" + keys.run] = {
        {"A", reg_type_sz, sz(u"C:\\Apps\\app.exe")},
        {"B", reg_type_sz, sz(u"c:\\apps\\APP.exe --second")},
        {"C", reg_type_sz, sz(u"app.exe")},  // no folder part: not read
    };
    pc.services = {{"S", "S", "C:\\Apps\\app.exe", 2, false}};
    pc.versions["C:\\Apps\\app.exe"] = {"App", "Maker"};
    const std::vector<StartupItem> items = list_startup_items(keys, {}, pc.system());
    EXPECT_EQ(pc.version_reads, std::vector<std::string>{"C:\\Apps\\app.exe"});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].company, "Maker");
    EXPECT_EQ(items[3].description, "App");
    EXPECT_EQ(items[0].id, "approved|HKCU|Software\\VarnokeTest\\StartupApproved\\Run|A");
}

TEST(StartupList, WindowsOwnRules) {
    FakePc pc;
    const StartupKeys keys = startup_run_keys();
    pc.keys["HKCU\\" + keys.run] = {{"User", reg_type_sz, sz(u"C:\\Windows\\user.exe")}};
    pc.services = {
        {"A", "A", "C:\\Windows\\a.exe", 2, false},
        {"B", "B", "C:\\Windows\\b.exe", 2, false},
        {"C", "C", "C:\\ProgramData\\Microsoft\\Windows Defender\\Platform\\c.exe", 2, false},
        {"D", "D", "C:\\WindowsApps\\d.exe", 2, false},
        {"E", "E", "C:\\Windows\\e.exe", 2, false},
    };
    pc.versions["C:\\Windows\\user.exe"] = {"", "Microsoft Corporation"};
    pc.versions["C:\\Windows\\a.exe"] = {"", "Microsoft Corporation"};
    pc.versions["C:\\Windows\\b.exe"] = {"", "Other Corp"};
    pc.versions["C:\\ProgramData\\Microsoft\\Windows Defender\\Platform\\c.exe"] = {"", "Microsoft"};
    pc.versions["C:\\WindowsApps\\d.exe"] = {"", "Microsoft Corporation"};
    pc.versions["C:\\Windows\\e.exe"] = {"", "microsoft"};
    const std::vector<StartupItem> items = list_startup_items(keys, {}, pc.system());
    std::vector<bool> own;
    for (const StartupItem& i : items) own.push_back(i.windows_own);
    EXPECT_EQ(own, (std::vector<bool>{false, true, false, true, false, false}));
}
