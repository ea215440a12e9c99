#include "startup/startup_items.h"

#include <gtest/gtest.h>

namespace {

const std::string fixed(startup_approved_root_path);

}  // namespace

TEST(StartupItems, KeyPaths) {
    const StartupKeys real = startup_run_keys();
    EXPECT_EQ(real.run, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(real.run_once, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    EXPECT_EQ(real.approved, fixed);
    EXPECT_FALSE(real.test);
    EXPECT_EQ(fixed.size(), 66u);

    const StartupKeys test = startup_key_paths("Software\\VarnokeTest\\S");
    EXPECT_EQ(test, (StartupKeys{"Software\\VarnokeTest\\S\\Run", "Software\\VarnokeTest\\S\\RunOnce",
                                 "Software\\VarnokeTest\\S\\StartupApproved", true}));
    EXPECT_EQ(startup_key_paths("\\\\Software\\VarnokeTest\\S\\"), test);
}

TEST(StartupItems, ApprovedPaths) {
    const StartupKeys real = startup_run_keys();
    const StartupKeys test = startup_key_paths("Software\\VarnokeTest");
    using R = RegistryRoot;
    struct Case {
        StartupKind kind;
        std::optional<std::pair<R, std::string>> with_real, with_test;
    };
    const Case cases[] = {
        {StartupKind::RunUser, std::pair{R::CurrentUser, fixed + "\\Run"},
         std::pair{R::CurrentUser, std::string("Software\\VarnokeTest\\StartupApproved\\Run")}},
        {StartupKind::RunMachine, std::pair{R::LocalMachine, fixed + "\\Run"},
         std::pair{R::LocalMachine, fixed + "\\Run"}},
        {StartupKind::RunMachine32, std::pair{R::LocalMachine, fixed + "\\Run32"},
         std::pair{R::LocalMachine, fixed + "\\Run32"}},
        {StartupKind::FolderUser, std::pair{R::CurrentUser, fixed + "\\StartupFolder"},
         std::pair{R::CurrentUser, fixed + "\\StartupFolder"}},
        {StartupKind::FolderCommon, std::pair{R::LocalMachine, fixed + "\\StartupFolder"},
         std::pair{R::LocalMachine, fixed + "\\StartupFolder"}},
        {StartupKind::RunOnceUser, std::nullopt, std::nullopt},
        {StartupKind::RunOnceMachine, std::nullopt, std::nullopt},
        {StartupKind::Task, std::nullopt, std::nullopt},
        {StartupKind::Service, std::nullopt, std::nullopt},
        {static_cast<StartupKind>(9), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup_approved_path(c.kind, real), c.with_real) << static_cast<int>(c.kind);
        EXPECT_EQ(startup_approved_path(c.kind, test), c.with_test) << static_cast<int>(c.kind);
    }
}

TEST(StartupItems, UnderTestKey) {
    const StartupKeys test = startup_key_paths("Software\\VarnokeTest\\Keys");
    using R = RegistryRoot;
    struct Case {
        StartupTarget target;
        bool under;
    };
    const Case cases[] = {
        {ApprovedTarget{R::CurrentUser, "Software\\VarnokeTest\\Keys\\StartupApproved", "x"}, true},
        {ApprovedTarget{R::CurrentUser, "Software\\VarnokeTest\\Keys\\StartupApproved\\Run", "x"}, true},
        {ApprovedTarget{R::CurrentUser, "SOFTWARE\\varnoketest\\KEYS\\startupapproved\\Run", "x"}, true},
        {ApprovedTarget{R::CurrentUser, "Software\\VarnokeTest\\Keys\\StartupApprovedMore\\Run", "x"}, false},
        {ApprovedTarget{R::CurrentUser, "Software\\VarnokeTest\\Keys", "x"}, false},
        {ApprovedTarget{R::LocalMachine, "Software\\VarnokeTest\\Keys\\StartupApproved\\Run", "x"}, false},
        {ApprovedTarget{R::CurrentUser, fixed + "\\Run", "x"}, false},
        {TaskTarget{"\\Software\\VarnokeTest\\Keys\\StartupApproved"}, false},
        {ServiceTarget{"Software\\VarnokeTest\\Keys\\StartupApproved"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_under_test_key(test, c.target), c.under) << startup_item_id(c.target);
        EXPECT_TRUE(is_under_test_key(startup_run_keys(), c.target)) << startup_item_id(c.target);
    }
}

TEST(StartupItems, ParsesIds) {
    using R = RegistryRoot;
    struct Case {
        const char* text;
        std::optional<StartupTarget> target;
    };
    const Case cases[] = {
        {"approved|HKCU|Key\\Run|Name", ApprovedTarget{R::CurrentUser, "Key\\Run", "Name"}},
        {"approved|HKLM|Key|a|b", ApprovedTarget{R::LocalMachine, "Key", "a|b"}},
        {"approved|hkcu|Key|Name", std::nullopt},
        {"approved|HKCC|Key|Name", std::nullopt},
        {"approved|HKCU||Name", std::nullopt},
        {"approved|HKCU|Key|", std::nullopt},
        {"approved|HKCU|Key", std::nullopt},
        {"approved|", std::nullopt},
        {"task|\\Folder\\Task", TaskTarget{"\\Folder\\Task"}},
        {"task|", std::nullopt},
        {"service|Spooler", ServiceTarget{"Spooler"}},
        {"service|a|b", ServiceTarget{"a|b"}},
        {"service|", std::nullopt},
        {"Task|x", std::nullopt},
        {"runonce-user|Setup", std::nullopt},
        {"run-user|Setup", std::nullopt},
        {"no bar", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_startup_id(c.text), c.target) << c.text;
        if (c.target) {
            EXPECT_EQ(startup_item_id(*c.target), c.text);
        }
    }
}

TEST(StartupItems, StateTexts) {
    struct Case {
        StartupState state;
        const char* text;
    };
    const Case cases[] = {
        {StateMissing{}, "none"},
        {TaskFlag{true}, "on"},
        {TaskFlag{false}, "off"},
        {ServiceStart{2, 1}, "2,1"},
        {ServiceStart{3, 0}, "3,0"},
        {ApprovedBytes{approval_on_value()}, "020000000000000000000000"},
        {ApprovedBytes{{0x03, 0xab, 0x0f}}, "03ab0f"},
        {ApprovedBytes{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(registry_value_text(c.state), c.text);
}

TEST(StartupItems, ReadsStateTextsBack) {
    const StartupTarget task = TaskTarget{"\\T"};
    const StartupTarget service = ServiceTarget{"S"};
    const StartupTarget approved = ApprovedTarget{RegistryRoot::CurrentUser, "K", "V"};
    struct Case {
        const StartupTarget* target;
        std::string text;
        std::optional<StartupState> state;
    };
    const Case cases[] = {
        {&task, "on", TaskFlag{true}},
        {&task, "off", TaskFlag{false}},
        {&task, "On", std::nullopt},
        {&task, "none", std::nullopt},
        {&service, "2,1", ServiceStart{2, 1}},
        {&service, "+2,1", ServiceStart{2, 1}},
        {&service, "4,0", ServiceStart{4, 0}},
        {&service, "3,11", ServiceStart{3, 0}},
        {&service, "3,", ServiceStart{3, 0}},
        {&service, "5,0", std::nullopt},
        {&service, "1,0", std::nullopt},
        {&service, ",1", std::nullopt},
        {&service, "+,1", std::nullopt},
        {&service, "2", std::nullopt},
        {&service, "x2,1", std::nullopt},
        {&approved, "none", StateMissing{}},
        {&approved, "", ApprovedBytes{}},
        {&approved, "03AB0f", ApprovedBytes{{0x03, 0xab, 0x0f}}},
        {&approved, "030", std::nullopt},
        {&approved, "0g", std::nullopt},
        {&approved, "on", std::nullopt},
        {&approved, std::string(64, 'a'), ApprovedBytes{std::vector<uint8_t>(32, 0xaa)}},
        {&approved, std::string(66, 'a'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_state_text(*c.target, c.text), c.state) << c.text;

    // Every state text the program writes reads back as the same state.
    const std::pair<StartupTarget, StartupState> written[] = {
        {task, TaskFlag{false}},
        {service, ServiceStart{2, 1}},
        {approved, StateMissing{}},
        {approved, ApprovedBytes{approval_off_value(0x01DA'0000'1234'5678)}},
    };
    for (const auto& [target, state] : written) EXPECT_EQ(read_state_text(target, registry_value_text(state)), state);
}

TEST(StartupItems, ApprovalBytes) {
    const std::vector<uint8_t> on = approval_on_value();
    EXPECT_EQ(on, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> off = approval_off_value(0x0102'0304'0506'0708);
    EXPECT_EQ(off, (std::vector<uint8_t>{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));

    struct Case {
        std::vector<uint8_t> bytes;
        bool on;
    };
    const Case cases[] = {
        {{}, true}, {{0x02}, true}, {{0x06, 1, 2}, true}, {{0x07}, false}, {{0x03}, false}, {on, true}, {off, false},
    };
    for (const Case& c : cases) EXPECT_EQ(approval_bytes_on(c.bytes), c.on) << registry_value_text(ApprovedBytes{c.bytes});

    EXPECT_TRUE(startup_state_on(StateMissing{}));
    EXPECT_FALSE(startup_state_on(ApprovedBytes{off}));
    EXPECT_TRUE(startup_state_on(ServiceStart{2, 0}));
    EXPECT_FALSE(startup_state_on(ServiceStart{4, 0}));
    EXPECT_FALSE(startup_state_on(TaskFlag{false}));
}
