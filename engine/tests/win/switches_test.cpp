#include "settings/switches.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* switches_scratch = L"Software\\VarnokeTest\\Switches";
const std::string base = "Software\\VarnokeTest\\Switches";
const std::string program = "C:\\Program Files\\Varnoke\\current\\Varnoke.exe";
const std::string foreign = "\"C:\\Tools\\other64.exe\" /e";

// Scratch roots for all three switches under HKEY_CURRENT_USER, removed when the test ends.
class ScratchRoots {
public:
    ScratchRoots() {
        RegDeleteTreeW(HKEY_CURRENT_USER, switches_scratch);
        roots = shell_roots({"--taskmgr-root", base + "\\IFEO", "--explorer-root", base + "\\Classes",
                             "--autostart-key", base + "\\Run"});
    }
    ~ScratchRoots() { RegDeleteTreeW(HKEY_CURRENT_USER, switches_scratch); }

    std::optional<std::string> debugger() const {
        return reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger");
    }
    std::optional<std::string> kept() const {
        return reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Varnoke kept Debugger");
    }
    void set_debugger(const std::string& text) const {
        ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger", text).ok());
    }
    void set_raw(const wchar_t* name, DWORD type, const std::wstring& data) const {
        const std::wstring key = to_key(roots.taskmgr_key);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data.c_str(),
                                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    ShellRoots roots;

private:
    static std::wstring to_key(const std::string& key) { return std::wstring(key.begin(), key.end()); }
};

}  // namespace

TEST(SwitchesWin, RegistryTextRoundTripAndLimits) {
    ScratchRoots s;
    const std::string key = base + "\\Values";
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, "Missing"), std::nullopt);
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, key, "Text", "  spaced \xC3\x84  ").ok());
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, "Text"), "  spaced \xC3\x84  ");
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, key, std::nullopt, "default").ok());
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, std::nullopt), "default");
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, key, "Long", std::string(2047, 'x')).ok());
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, "Long"), std::string(2047, 'x'));
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, key, "TooLong", std::string(2048, 'x')).ok());
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, "TooLong"), std::nullopt);
    EXPECT_TRUE(reg_value_exists(RegistryRoot::CurrentUser, key, "TooLong"));
    EXPECT_TRUE(reg_delete_value(RegistryRoot::CurrentUser, key, "Text").ok());
    EXPECT_TRUE(reg_delete_value(RegistryRoot::CurrentUser, key, "Text").ok());  // already gone
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, key, "Text"));
    EXPECT_TRUE(reg_delete_key(RegistryRoot::CurrentUser, key).ok());
    EXPECT_TRUE(reg_delete_key(RegistryRoot::CurrentUser, key).ok());
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, key, "Long"));
}

TEST(SwitchesWin, TaskManagerKeepsAndRestoresAForeignDebugger) {
    ScratchRoots s;
    s.set_debugger(foreign);
    EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, program));
    set_taskmgr_replacement(s.roots, true, program);
    EXPECT_EQ(s.debugger(), "\"" + program + "\"");
    EXPECT_EQ(s.kept(), foreign);
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, program));

    set_taskmgr_replacement(s.roots, false, program);
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
}

TEST(SwitchesWin, TaskManagerOursInOtherCaseKeepsNoCopy) {
    ScratchRoots s;
    s.set_debugger("\"c:\\program files\\varnoke\\CURRENT\\varnoke.exe\"");
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, program));
    set_taskmgr_replacement(s.roots, true, program);
    EXPECT_EQ(s.kept(), std::nullopt);
    EXPECT_EQ(s.debugger(), "\"" + program + "\"");

    set_taskmgr_replacement(s.roots, false, program);  // no kept copy: deleted
    EXPECT_EQ(s.debugger(), std::nullopt);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
    set_taskmgr_replacement(s.roots, false, program);  // already missing
    EXPECT_EQ(s.debugger(), std::nullopt);
}

TEST(SwitchesWin, TaskManagerLeavesAValueItCannotKeep) {
    const struct {
        const wchar_t* what;
        DWORD type;
        std::wstring data;
    } cases[] = {
        {L"expandable", REG_EXPAND_SZ, L"%ProgramFiles%\\Tools\\other64.exe"},
        {L"too long", REG_SZ, L"C:\\Tools\\" + std::wstring(2100, L'x')},
    };
    for (const auto& c : cases) {
        ScratchRoots s;
        s.set_raw(L"Debugger", c.type, c.data);
        set_taskmgr_replacement(s.roots, true, program);
        EXPECT_EQ(s.kept(), std::nullopt) << c.what;
        EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, program)) << c.what;
        EXPECT_TRUE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger")) << c.what;
    }
}

TEST(SwitchesWin, TaskManagerWritesNothingWithAnUnknownPath) {
    ScratchRoots s;
    set_taskmgr_replacement(s.roots, true, "");
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
    s.set_debugger(foreign);
    EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, ""));
    set_taskmgr_replacement(s.roots, true, "");
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
}

// A value that starts this program through another, in any letter case, is this program's: the
// uninstall takes it away, so Task Manager starts again without the removed program.
TEST(SwitchesWin, TaskManagerDebuggerThatContainsOurPathIsOurs) {
    ScratchRoots s;
    const std::string wrapper = "\"C:\\Tools\\wrap.exe\" \"c:\\program files\\VARNOKE\\current\\varnoke.exe\"";
    s.set_debugger(wrapper);
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, program));
    apply_install_hook(InstallHook::Uninstall, program, s.roots);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
}

TEST(SwitchesWin, ExplorerVerbOnOffAndPresence) {
    ScratchRoots s;
    const std::string root = s.roots.explorer_root;
    EXPECT_FALSE(explorer_verb_present(root));
    set_explorer_verb(root, true, program);
    EXPECT_TRUE(explorer_verb_present(root));
    for (const std::string& sub : {root + "\\*\\shell\\VarnokeKestrelhouse", root + "\\Directory\\shell\\VarnokeKestrelhouse"}) {
        EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, sub, std::nullopt), "What's holding this?");
        EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, sub, "Icon"), "\"" + program + "\",0");
        EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, sub + "\\command", std::nullopt),
                  "\"" + program + "\" --locked \"%1\"");
    }
    set_explorer_verb(root, false, program);
    EXPECT_FALSE(explorer_verb_present(root));
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, root + "\\Directory\\shell\\VarnokeKestrelhouse", "Icon"));
    set_explorer_verb(root, false, program);  // already gone
    EXPECT_FALSE(explorer_verb_present(root));

    // Only the verb for files counts.
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, root + "\\Directory\\shell\\VarnokeKestrelhouse\\command",
                               std::nullopt, "x")
                    .ok());
    EXPECT_FALSE(explorer_verb_present(root));
    set_explorer_verb(root, true, "");  // an unknown path writes nothing
    EXPECT_FALSE(explorer_verb_present(root));
}

TEST(SwitchesWin, InstallHooks) {
    ScratchRoots s;
    const std::string root = s.roots.explorer_root;
    apply_install_hook(InstallHook::Updated, program, s.roots);  // verb off: stays off
    EXPECT_FALSE(explorer_verb_present(root));
    apply_install_hook(InstallHook::Install, program, s.roots);
    EXPECT_TRUE(explorer_verb_present(root));

    const std::string moved = "C:\\Program Files\\Varnoke\\new\\Varnoke.exe";
    apply_install_hook(InstallHook::Updated, moved, s.roots);
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, root + "\\*\\shell\\VarnokeKestrelhouse\\command", std::nullopt),
              "\"" + moved + "\" --locked \"%1\"");
    apply_install_hook(InstallHook::Obsolete, program, s.roots);
    EXPECT_TRUE(explorer_verb_present(root));

    s.set_debugger(foreign);
    set_taskmgr_replacement(s.roots, true, moved);
    apply_install_hook(InstallHook::Uninstall, moved, s.roots);
    EXPECT_FALSE(explorer_verb_present(root));
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
}
