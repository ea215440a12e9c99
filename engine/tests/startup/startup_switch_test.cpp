#include "startup/startup_switch.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const std::string approved_key(startup_approved_root_path);

// Values, tasks and services held in memory; every change is recorded.
struct FakeWindows {
    std::map<std::string, std::vector<uint8_t>> values;  // "key\value"
    std::map<std::string, bool> tasks;
    std::map<std::string, ServiceStart> services;
    uint32_t refuse = 0;          // the code every write gives, when set
    uint32_t refuse_delayed = 0;  // the code the delayed-start write gives, when set
    std::vector<std::string> writes;

    StartupSystem system() {
        StartupSystem s;
        s.approved_value = [this](RegistryRoot, const std::string& key,
                                  const std::string& value) -> std::optional<std::vector<uint8_t>> {
            const auto found = values.find(key + "\\" + value);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
        s.write_approved = [this](RegistryRoot, const std::string& key, const std::string& value,
                                  const std::vector<uint8_t>& bytes) -> uint32_t {
            writes.push_back("set " + value);
            if (refuse) return refuse;
            values[key + "\\" + value] = bytes;
            return 0;
        };
        s.delete_approved = [this](RegistryRoot, const std::string& key, const std::string& value) -> uint32_t {
            writes.push_back("delete " + value);
            if (refuse) return refuse;
            return values.erase(key + "\\" + value) ? 0 : 2;
        };
        s.task_enabled = [this](const std::string& path) -> Result<bool> {
            const auto found = tasks.find(path);
            if (found == tasks.end()) return Error{"gone", 2};
            return found->second;
        };
        s.set_task_enabled = [this](const std::string& path, bool enabled) -> uint32_t {
            writes.push_back("task " + path);
            if (refuse) return refuse;
            if (!tasks.contains(path)) return 2;
            tasks[path] = enabled;
            return 0;
        };
        s.service_config = [this](const std::string& name) -> Result<ServiceConfigReading> {
            const auto found = services.find(name);
            if (found == services.end()) return Error{"gone", 1060};
            return ServiceConfigReading{name, name, "C:\\svc.exe", found->second.start_type,
                                        found->second.delayed != 0};
        };
        s.set_service_start_type = [this](const std::string& name, uint32_t start_type) -> uint32_t {
            writes.push_back("service " + name);
            if (refuse) return refuse;
            services[name].start_type = start_type;
            return 0;
        };
        s.set_service_delayed = [this](const std::string& name, bool delayed) -> uint32_t {
            writes.push_back("delayed " + name);
            if (refuse_delayed) return refuse_delayed;
            services[name].delayed = delayed ? 1 : 0;
            return 0;
        };
        return s;
    }
};

StartupItem run_item(const char* name, StartupKind kind = StartupKind::RunUser) {
    StartupItem item;
    item.name = name;
    item.kind = kind;
    item.file = std::string("C:\\Apps\\") + name + ".exe";
    return item;
}

}  // namespace

TEST(StartupSwitch, ApprovedValues) {
    FakeWindows pc;
    const ApprovedTarget target{RegistryRoot::CurrentUser, "K", "Chat"};
    const StartupSwitchResult off = switch_startup_item(target, false, 0x0102'0304'0506'0708, pc.system());
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(*off.before, StartupState{StateMissing{}});
    EXPECT_EQ(pc.values["K\\Chat"], approval_off_value(0x0102'0304'0506'0708));

    const StartupSwitchResult on = switch_startup_item(target, true, 0, pc.system());
    ASSERT_TRUE(on.ok());
    EXPECT_EQ(registry_value_text(*on.before), "030000000807060504030201");
    EXPECT_EQ(pc.values["K\\Chat"], approval_on_value());

    // Putting back "none" deletes the value; deleting it again still succeeds.
    EXPECT_EQ(write_startup_state(target, StateMissing{}, pc.system()), 0u);
    EXPECT_FALSE(pc.values.contains("K\\Chat"));
    EXPECT_EQ(write_startup_state(target, StateMissing{}, pc.system()), 0u);

    pc.refuse = 5;
    EXPECT_EQ(switch_startup_item(target, false, 1, pc.system()).error, 5u);
}

TEST(StartupSwitch, StatesMustFitTheirTarget) {
    FakeWindows pc;
    const std::pair<StartupTarget, StartupState> misfits[] = {
        {TaskTarget{"\\T"}, StateMissing{}},
        {ServiceTarget{"S"}, TaskFlag{true}},
        {ApprovedTarget{RegistryRoot::CurrentUser, "K", "V"}, ServiceStart{2, 0}},
    };
    for (const auto& [target, state] : misfits) EXPECT_EQ(write_startup_state(target, state, pc.system()), 87u);
    EXPECT_TRUE(pc.writes.empty());
}

TEST(StartupSwitch, ServicesKeepTheirDelay) {
    FakeWindows pc;
    pc.services["Sync"] = ServiceStart{2, 1};
    const StartupSwitchResult off = switch_startup_item(ServiceTarget{"Sync"}, false, 0, pc.system());
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(registry_value_text(*off.before), "2,1");
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{3, 1}));
    ASSERT_TRUE(switch_startup_item(ServiceTarget{"Sync"}, true, 0, pc.system()).ok());
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{2, 1}));
    EXPECT_EQ(switch_startup_item(ServiceTarget{"Gone"}, true, 0, pc.system()).error, 1060u);

    // Only what differs is written: a delayed flag that stays is never written, so a system that
    // refuses that write (as Wine does) still turns the service back on.
    pc.refuse_delayed = 1061;
    ASSERT_TRUE(switch_startup_item(ServiceTarget{"Sync"}, false, 0, pc.system()).ok());
    pc.writes.clear();
    ASSERT_TRUE(switch_startup_item(ServiceTarget{"Sync"}, true, 0, pc.system()).ok());
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{2, 1}));
    EXPECT_EQ(pc.writes, std::vector<std::string>{"service Sync"});
    pc.writes.clear();
    EXPECT_EQ(write_startup_state(ServiceTarget{"Sync"}, ServiceStart{2, 1}, pc.system()), 0u);
    EXPECT_TRUE(pc.writes.empty());

    // A refused delayed flag that had to change is not logged as a success: the start type goes back.
    ASSERT_TRUE(switch_startup_item(ServiceTarget{"Sync"}, false, 0, pc.system()).ok());
    EXPECT_EQ(write_startup_state(ServiceTarget{"Sync"}, ServiceStart{2, 0}, pc.system()), 1061u);
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{3, 1}));
    EXPECT_EQ(write_startup_state(ServiceTarget{"Sync"}, ServiceStart{4, 0}, pc.system()), 0u);  // no delayed write
}

TEST(StartupSwitch, Tasks) {
    FakeWindows pc;
    pc.tasks["\\Vendor\\Up"] = true;
    const StartupSwitchResult off = switch_startup_item(TaskTarget{"\\Vendor\\Up"}, false, 0, pc.system());
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(registry_value_text(*off.before), "on");
    EXPECT_FALSE(pc.tasks["\\Vendor\\Up"]);
    const StartupSwitchResult gone = switch_startup_item(TaskTarget{"\\Gone"}, false, 0, pc.system());
    EXPECT_EQ(gone.error, 2u);
    EXPECT_EQ(startup_failure_note(gone.error, true), "It is no longer there. The list is read again.");
}

TEST(StartupSwitch, Wording) {
    struct Case {
        StartupKind kind;
        bool on_now;
        bool failed;
        const char* text;
        const char* off_note;
    };
    const Case cases[] = {
        {StartupKind::Service, true, false, "Set Sync to start with Windows again.", ""},
        {StartupKind::Service, false, false, "Set Sync to start only when needed.",
         "It will start only when something asks for it. Nothing is removed."},
        {StartupKind::Task, false, false, "Turned off Sync at startup.",
         "The task is switched off, not deleted. You can still start the program yourself."},
        {StartupKind::FolderUser, false, false, "Turned off Sync at startup.",
         "It will not start by itself. You can still start it yourself, and nothing is removed."},
        {StartupKind::RunUser, true, false, "Turned Sync back on at startup.", ""},
        {StartupKind::RunUser, true, true, "Could not change Sync at startup.", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup_change_text(c.kind, c.on_now, c.failed, "Sync"), c.text);
        if (!c.failed) {
            EXPECT_EQ(startup_off_note(c.kind, !c.on_now), c.off_note);
        }
    }

    struct NoteCase {
        uint32_t error;
        bool admin;
        const char* note;
    };
    const NoteCase notes[] = {
        {2, false, "It is no longer there. The list is read again."},
        {3, true, "It is no longer there. The list is read again."},
        {5, true, "Windows refused. It protects this one, even from administrators."},
        {5, false, "Windows refused. Without administrator rights, Varnoke cannot change this one."},
        {87, true, "Windows refused the change."},
        {50, false, "Windows refused the change."},
    };
    for (const NoteCase& c : notes) EXPECT_EQ(startup_failure_note(c.error, c.admin), c.note) << c.error;
}

TEST(StartupSwitch, LogEntries) {
    StartupItem item = run_item("Chat.lnk", StartupKind::FolderUser);
    item.file = "C:\\Apps\\chat.exe";
    const ApprovedTarget target{RegistryRoot::CurrentUser, approved_key + "\\StartupFolder", "Chat.lnk"};

    const LogEntry off = startup_change_entry(item, target, false, {ApprovedBytes{approval_on_value()}, 0}, false);
    EXPECT_FALSE(off.action.has_value());
    EXPECT_EQ(off.name, "Chat");
    EXPECT_EQ(off.image, "chat.exe");
    EXPECT_EQ(off.text, "Turned off Chat at startup.");
    EXPECT_EQ(off.error, 0u);
    EXPECT_EQ(off.undo, UndoData(UndoChange{ChangeKind::On, "startup", "approved|HKCU|" + approved_key + "\\StartupFolder|Chat.lnk",
                                           "020000000000000000000000"}));

    const LogEntry failed = startup_change_entry(item, target, true, {std::nullopt, 5}, false);
    EXPECT_EQ(failed.text, "Could not change Chat at startup.");
    EXPECT_EQ(failed.note, "Windows refused. Without administrator rights, Varnoke cannot change this one.");
    EXPECT_EQ(failed.error, 5u);
    EXPECT_FALSE(has_undo(failed.undo));
}

TEST(StartupSwitch, UndoPutsBackAndRefuses) {
    FakeWindows pc;
    pc.services["Sync"] = ServiceStart{3, 0};
    const StartupKeys keys = startup_run_keys();

    // An earlier run's entries (not in own_ids).
    ActionLog log;
    LogEntry service_change;
    service_change.id = 7;
    service_change.name = "Sync Service";
    service_change.text = "Set Sync Service to start only when needed.";
    service_change.undo = UndoChange{ChangeKind::On, "startup", "service|Sync", "4,0"};
    LogEntry user_change;
    user_change.id = 8;
    user_change.name = "Chat";
    user_change.text = "Turned off Chat at startup.";
    user_change.undo = UndoChange{ChangeKind::On, "startup", "approved|HKCU|" + approved_key + "\\Run|Chat", "none"};
    log.entries = {service_change, user_change};
    pc.values[approved_key + "\\Run\\Chat"] = approval_off_value(5);

    // As administrator, an earlier run's service change is refused with an entry.
    EXPECT_FALSE(undo_startup_change(log, 7, std::get<UndoChange>(service_change.undo), keys, true, 100, pc.system()));
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries.back().text, "Did not put back Sync Service from the action log.");
    EXPECT_EQ(log.entries.back().note.size(), 181u);
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{3, 0}));

    // Without administrator rights it is put back; HKCU values are put back either way.
    EXPECT_TRUE(undo_startup_change(log, 7, std::get<UndoChange>(service_change.undo), keys, false, 101, pc.system()));
    EXPECT_EQ(pc.services["Sync"], (ServiceStart{4, 0}));
    EXPECT_EQ(log.entries.back().text, "Set Sync Service to start only when needed.");
    EXPECT_EQ(log.entries.back().undoes, 7u);
    EXPECT_EQ(log.entries.back().when, 101u);

    EXPECT_TRUE(undo_startup_change(log, 8, std::get<UndoChange>(user_change.undo), keys, true, 102, pc.system()));
    EXPECT_FALSE(pc.values.contains(approved_key + "\\Run\\Chat"));
    EXPECT_EQ(log.entries.back().text, "Turned Chat back on at startup.");

    // A refused write is logged without an undo link, so the entry can be tried again.
    pc.refuse = 5;
    EXPECT_FALSE(undo_startup_change(log, 8, std::get<UndoChange>(user_change.undo), keys, true, 103, pc.system()));
    EXPECT_EQ(log.entries.back().text, "Could not change Chat at startup.");
    EXPECT_EQ(log.entries.back().error, 5u);
    EXPECT_EQ(log.entries.back().undoes, 0u);

    // Unreadable undo data and targets outside the test key change nothing and log nothing.
    const size_t logged = log.entries.size();
    pc.writes.clear();
    EXPECT_FALSE(undo_startup_change(log, 8, UndoChange{ChangeKind::On, "startup", "run-user|Chat", "none"}, keys,
                                     false, 104, pc.system()));
    EXPECT_FALSE(undo_startup_change(log, 8, UndoChange{ChangeKind::On, "startup", "service|Sync", "9,0"}, keys, false,
                                     104, pc.system()));
    EXPECT_FALSE(undo_startup_change(log, 8, std::get<UndoChange>(user_change.undo),
                                     startup_key_paths("Software\\VarnokeTest"), false, 104, pc.system()));
    EXPECT_EQ(log.entries.size(), logged);
    EXPECT_TRUE(pc.writes.empty());
}

TEST(StartupSwitch, TargetsVerdictsAndLogLookups) {
    const StartupKeys test = startup_key_paths("Software\\VarnokeTest");
    StartupItem task = run_item("Up", StartupKind::Task);
    task.id = "task|\\Vendor\\Up";
    StartupItem service = run_item("Sync Service", StartupKind::Service);
    service.id = "service|Sync";
    EXPECT_EQ(startup_item_target(run_item("Chat"), test),
              StartupTarget(ApprovedTarget{RegistryRoot::CurrentUser, "Software\\VarnokeTest\\StartupApproved\\Run", "Chat"}));
    EXPECT_EQ(startup_item_target(task, test), StartupTarget(TaskTarget{"\\Vendor\\Up"}));
    EXPECT_EQ(startup_item_target(service, test), StartupTarget(ServiceTarget{"Sync"}));
    EXPECT_EQ(startup_item_target(run_item("Setup", StartupKind::RunOnceUser), test), std::nullopt);
    EXPECT_EQ(startup_item_target(run_item("Setup", StartupKind::RunOnceMachine), test), std::nullopt);

    Result<CardLibrary> cards = parse_card_text(R"([[card]]
exe = ["guard.exe"]
name = "Guard"
what = "Keeps watch."
end = "never"
)");
    ASSERT_TRUE(cards.ok());
    EXPECT_EQ(startup_item_verdict(run_item("guard"), *cards), EndVerdict::Never);
    EXPECT_EQ(startup_item_verdict(run_item("other"), *cards), EndVerdict::Unknown);
    StartupItem no_file = run_item("guard");
    no_file.file.reset();
    EXPECT_EQ(startup_item_verdict(no_file, *cards), EndVerdict::Unknown);

    auto change = [](const char* target) {
        LogEntry e;
        e.undo = UndoChange{ChangeKind::On, "startup", target, "none"};
        return e;
    };
    LogEntry window;
    window.undo = UndoChange{ChangeKind::On, "window", "service|NotStartup", "x"};
    const std::vector<LogEntry> entries = {window, change("runonce-user|x"), change("service|B"),
                                           change("task|\\T"), change("service|A"), change("service|B")};
    EXPECT_EQ(startup_changed_services(entries), (std::vector<std::string>{"A", "B"}));
}
