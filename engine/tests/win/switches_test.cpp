/*
 * Tests the Task Manager replacement, the Explorer verb, the registry text helpers and the install
 * hooks against scratch keys under HKEY_CURRENT_USER. ScratchRoots passes command-line style
 * arguments to shell_roots so that every switch points at keys under Software\VarnokeTest\Switches
 * and at a copy folder beside the test program. It also writes a release-signed program into a
 * scratch user folder. Each test builds its own ScratchRoots, which clears leftovers first and
 * removes the keys and copy folder on destruction. Tests that copy or check signatures skip when
 * no signed files are configured.
 */
#include "settings/switches.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "scratch_folder.h"
#include "base/unicode.h"
#include "settings/update_manager.h"
#include "signed_files.h"
#include "sys/env.h"
#include "sys/files.h"

namespace {

// The same scratch path in wide form, for the RegDeleteTreeW calls, and in narrow form, for
// building root paths.
constexpr const wchar_t* switches_scratch = L"Software\\VarnokeTest\\Switches";
const std::string base = "Software\\VarnokeTest\\Switches";
// A Debugger value of some other program, used to check that it is kept aside and put back.
const std::string foreign = "\"C:\\Tools\\other64.exe\" /e";

// Scratch roots for all three switches under HKEY_CURRENT_USER, removed when the test ends, with
// the Task Manager copy's folder beside the test program (outside the user's folders) and the
// program to copy in the user's temporary folder: a release-signed file, as an installation holds.
class ScratchRoots {
public:
    // Clears keys and a copy folder left by an earlier run before building the roots, so no test
    // starts with a stale value.
    ScratchRoots() {
        RegDeleteTreeW(HKEY_CURRENT_USER, switches_scratch);
        std::filesystem::remove_all(fs_path(copy_folder));
        roots = shell_roots({"--taskmgr-root", base + "\\IFEO", "--explorer-root", base + "\\Classes",
                             "--autostart-key", base + "\\Run", "--taskmgr-copy-folder", copy_folder});
        std::filesystem::create_directories(fs_path(parent_folder(program)));
        // Kept so tests can compare the Task Manager copy byte for byte with the file the program
        // held.
        release_bytes = read_bytes(signed_file("release.exe"));
        write_bytes(program, release_bytes);
    }
    ~ScratchRoots() {
        RegDeleteTreeW(HKEY_CURRENT_USER, switches_scratch);
        std::filesystem::remove_all(fs_path(copy_folder));
    }

    // The declaration order matters: program is built from user and copy from copy_folder, and
    // members are initialised in declaration order before the constructor body runs.
    ScratchFolder user;
    std::string program = join_path(user.file("current"), "Varnoke.exe");
    std::string copy_folder = join_path(parent_folder(program_file_path()), "taskmgr-copy-switches");
    std::string copy = join_path(copy_folder, "varnoke.exe");
    std::string release_bytes;

    std::optional<std::string> debugger() const {
        return reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger");
    }
    // The value under which a foreign Debugger is kept while the switch is on.
    std::optional<std::string> kept() const {
        return reg_read_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Varnoke kept Debugger");
    }
    void set_debugger(const std::string& text) const {
        ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, roots.taskmgr_key, "Debugger", text).ok());
    }
    // Writes any type and length directly, past reg_write_text, for the expandable and over-long
    // cases. The size counts the terminating NUL.
    void set_raw(const wchar_t* name, DWORD type, const std::wstring& data) const {
        const std::wstring key = to_key(roots.taskmgr_key);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data.c_str(),
                                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    ShellRoots roots;

private:
    // Each byte becomes one wide character, which matches the ASCII key paths used in these tests.
    static std::wstring to_key(const std::string& key) { return std::wstring(key.begin(), key.end()); }
};

}  // namespace

// reg_read_text is held to values of at most 2047 characters: one of 2048 is written and exists,
// yet reads as nullopt. A nullopt name addresses the key's default value. Deleting a missing value
// or key succeeds.
TEST(SwitchesWin, RegistryTextRoundTripAndLimits) {
    ScratchRoots s;
    const std::string key = base + "\\Values";
    EXPECT_EQ(reg_read_text(RegistryRoot::CurrentUser, key, "Missing"), std::nullopt);
    // Leading and trailing spaces and a non-ASCII UTF-8 sequence must come back unchanged.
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

// signed_file gives an empty path when the signed test files are not configured, and the test is
// then skipped rather than failed.
#define SKIP_WITHOUT_SIGNED_FILES() \
    if (signed_file("release.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)"

// Turning on copies the release file into the copy folder, points Debugger at that copy, and keeps
// the foreign value aside. Turning off restores the foreign value, drops the kept one, and removes
// the copy with its folder.
TEST(SwitchesWin, TaskManagerKeepsAndRestoresAForeignDebugger) {
    SKIP_WITHOUT_SIGNED_FILES();
    ScratchRoots s;
    s.set_debugger(foreign);
    EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, s.program));
    set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
    // The value names the copy, never the user's own program file.
    EXPECT_EQ(s.debugger(), "\"" + s.copy + "\"");
    // The user's scratch folder appears nowhere in the value.
    EXPECT_EQ(s.debugger()->find(s.user.path()), std::string::npos);
    EXPECT_EQ(read_bytes(s.copy), s.release_bytes);
    EXPECT_EQ(path_kind(join_path(s.copy_folder, "varnoke-new.exe")), PathKind::Missing);
    EXPECT_EQ(s.kept(), foreign);
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, s.program));

    set_taskmgr_replacement(s.roots, false, s.program, {});
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
    EXPECT_EQ(path_kind(s.copy_folder), PathKind::Missing);
}

// A value naming the copy in upper case still counts as this program's, so there is nothing to
// keep. Turning on rewrites the value in the copy's own case.
TEST(SwitchesWin, TaskManagerOursInOtherCaseKeepsNoCopy) {
    SKIP_WITHOUT_SIGNED_FILES();
    ScratchRoots s;
    std::string upper = s.copy;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.set_debugger("\"" + upper + "\"");
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, s.program));
    set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
    EXPECT_EQ(s.kept(), std::nullopt);
    EXPECT_EQ(s.debugger(), "\"" + s.copy + "\"");

    // Something else in the copy's folder stays, with the folder.
    write_bytes(join_path(s.copy_folder, "notes.txt"), "x");
    // With no kept value, turning off deletes Debugger. The copy goes, but the folder stays
    // because another file is in it.
    set_taskmgr_replacement(s.roots, false, s.program, {});  // no kept copy: deleted
    EXPECT_EQ(s.debugger(), std::nullopt);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
    EXPECT_EQ(path_kind(s.copy), PathKind::Missing);
    EXPECT_EQ(path_kind(s.copy_folder), PathKind::Folder);
    set_taskmgr_replacement(s.roots, false, s.program, {});  // already missing
    EXPECT_EQ(s.debugger(), std::nullopt);
}

// A file that is not a release (an unsigned build, or one changed after signing) is never named:
// nothing stays in the copy's folder and the value is as it was.
TEST(SwitchesWin, TaskManagerNamesOnlyAReleaseSignedCopy) {
    SKIP_WITHOUT_SIGNED_FILES();
    for (const char* name : {"unsigned.exe", "changed.exe", "signed.exe"}) {
        ScratchRoots s;
        write_bytes(s.program, read_bytes(signed_file(name)));
        s.set_debugger(foreign);
        set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
        EXPECT_EQ(s.debugger(), foreign) << name;
        EXPECT_EQ(s.kept(), std::nullopt) << name;
        EXPECT_EQ(path_kind(s.copy_folder), PathKind::Missing) << name;
    }
}

// The copy's folder must lie outside the user's folders: one in the temporary folder is refused.
TEST(SwitchesWin, TaskManagerWritesNoCopyIntoTheUsersFolders) {
    // The copy folder is given inside the user's scratch folder; the switch writes neither a value
    // nor the folder.
    SKIP_WITHOUT_SIGNED_FILES();
    ScratchRoots s;
    const std::string inside = s.user.file("copy");
    const ShellRoots roots = shell_roots({"--taskmgr-root", base + "\\IFEO", "--taskmgr-copy-folder", inside});
    set_taskmgr_replacement(roots, true, s.program, signed_by_release_signer);
    EXPECT_EQ(s.debugger(), std::nullopt);
    EXPECT_EQ(path_kind(inside), PathKind::Missing);
}

// Older versions named the program file itself: that value is ours, turning on again names the
// copy instead, and so does a start with administrator rights.
TEST(SwitchesWin, TaskManagerValueOfAnOlderVersionMovesToTheCopy) {
    // Both paths, turning on and a refresh, replace a value that names the program file with one
    // naming the copy. The old value is not kept as foreign.
    SKIP_WITHOUT_SIGNED_FILES();
    for (const bool refresh : {false, true}) {
        ScratchRoots s;
        s.set_debugger("\"" + s.program + "\"");
        EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, s.program));
        if (refresh)
            refresh_taskmgr_copy(s.roots, s.program, signed_by_release_signer);
        else
            set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
        EXPECT_EQ(s.debugger(), "\"" + s.copy + "\"") << refresh;
        EXPECT_EQ(s.kept(), std::nullopt) << refresh;
        EXPECT_EQ(read_bytes(s.copy), s.release_bytes) << refresh;
    }
}

// A start with administrator rights brings a copy of another version to its own; a program file
// that is not a release leaves the copy as it was; with the switch off nothing is written.
TEST(SwitchesWin, TaskManagerCopyFollowsAnElevatedStart) {
    // A refresh while the switch is off, with no Debugger value, makes no copy folder.
    SKIP_WITHOUT_SIGNED_FILES();
    ScratchRoots s;
    refresh_taskmgr_copy(s.roots, s.program, signed_by_release_signer);
    EXPECT_EQ(path_kind(s.copy_folder), PathKind::Missing);

    set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
    const std::string older = read_bytes(signed_file("release.exe")) + "older";
    write_bytes(s.copy, older);
    // A copy holding other bytes is replaced by the release program's bytes.
    refresh_taskmgr_copy(s.roots, s.program, signed_by_release_signer);
    EXPECT_EQ(read_bytes(s.copy), s.release_bytes);

    write_bytes(s.copy, older);
    write_bytes(s.program, read_bytes(signed_file("changed.exe")));
    // Once the program file is not a release, the refresh leaves both the older copy and the value
    // as they were.
    refresh_taskmgr_copy(s.roots, s.program, signed_by_release_signer);
    EXPECT_EQ(read_bytes(s.copy), older);
    EXPECT_EQ(s.debugger(), "\"" + s.copy + "\"");
    EXPECT_EQ(path_kind(join_path(s.copy_folder, "varnoke-new.exe")), PathKind::Missing);
}

// An expandable value, or one of more than 2100 characters, can be neither kept nor recognised.
// Turning on leaves it in place, keeps nothing, and makes no copy folder.
TEST(SwitchesWin, TaskManagerLeavesAValueItCannotKeep) {
    SKIP_WITHOUT_SIGNED_FILES();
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
        set_taskmgr_replacement(s.roots, true, s.program, signed_by_release_signer);
        EXPECT_EQ(s.kept(), std::nullopt) << c.what;
        EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, s.program)) << c.what;
        EXPECT_TRUE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger")) << c.what;
        EXPECT_EQ(path_kind(s.copy_folder), PathKind::Missing) << c.what;
    }
}

// No signed files are needed because an empty program path makes the switch stop before any copy.
// It writes no value, and it leaves a foreign one untouched.
TEST(SwitchesWin, TaskManagerWritesNothingWithAnUnknownPath) {
    ScratchRoots s;
    set_taskmgr_replacement(s.roots, true, "", signed_by_release_signer);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
    s.set_debugger(foreign);
    EXPECT_FALSE(taskmgr_debugger_is_ours(s.roots, ""));
    set_taskmgr_replacement(s.roots, true, "", signed_by_release_signer);
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
}

// A value that starts this program through another, in any letter case, is this program's: the
// uninstall takes it away, so Task Manager starts again without the removed program.
TEST(SwitchesWin, TaskManagerDebuggerThatContainsOurPathIsOurs) {
    // The program path appears in lower case as an argument to another program, and still counts
    // as this program's. No foreign value was kept, so the uninstall deletes Debugger.
    ScratchRoots s;
    const std::string wrapper = "\"C:\\Tools\\wrap.exe\" \"" + ascii_lower(s.program) + "\"";
    s.set_debugger(wrapper);
    EXPECT_TRUE(taskmgr_debugger_is_ours(s.roots, s.program));
    apply_install_hook(InstallHook::Uninstall, s.program, s.roots);
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, s.roots.taskmgr_key, "Debugger"));
}

// The verb is written for files under * and for folders under Directory, each with a caption, an
// icon and a command passing the clicked path after --locked.
TEST(SwitchesWin, ExplorerVerbOnOffAndPresence) {
    ScratchRoots s;
    const std::string program = s.program;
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
    // Turning off removes the whole verb key, not only its command.
    EXPECT_FALSE(reg_value_exists(RegistryRoot::CurrentUser, root + "\\Directory\\shell\\VarnokeKestrelhouse", "Icon"));
    set_explorer_verb(root, false, program);  // already gone
    EXPECT_FALSE(explorer_verb_present(root));

    // Only the verb for files counts.
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, root + "\\Directory\\shell\\VarnokeKestrelhouse\\command",
                               std::nullopt, "x")
                    .ok());
    // Presence checks only the verb for files under *, so a command under Directory alone reads as
    // absent.
    EXPECT_FALSE(explorer_verb_present(root));
    set_explorer_verb(root, true, "");  // an unknown path writes nothing
    EXPECT_FALSE(explorer_verb_present(root));
}

// Updated keeps the verb in whatever state it is in, and Install turns it on. Updated with a new
// path rewrites the command to that path, Obsolete leaves the verb as it is, and Uninstall removes
// the verb and turns the Task Manager switch off.
TEST(SwitchesWin, InstallHooks) {
    SKIP_WITHOUT_SIGNED_FILES();
    ScratchRoots s;
    const std::string root = s.roots.explorer_root;
    const std::string program = s.program;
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
    set_taskmgr_replacement(s.roots, true, program, signed_by_release_signer);
    ASSERT_EQ(s.debugger(), "\"" + s.copy + "\"");
    apply_install_hook(InstallHook::Uninstall, moved, s.roots);
    EXPECT_FALSE(explorer_verb_present(root));
    // The uninstall is given the moved path, yet it still puts back the foreign value kept when
    // the switch was turned on, and removes the copy folder.
    EXPECT_EQ(s.debugger(), foreign);
    EXPECT_EQ(s.kept(), std::nullopt);
    EXPECT_EQ(path_kind(s.copy_folder), PathKind::Missing);
}
