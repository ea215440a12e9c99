#pragma once
// The three switches that live in Windows' registry: the Explorer menu entry, the Task Manager
// replacement (and start with Windows, beside them). Nothing is kept here: every read goes to
// the registry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/registry.h"

// Where the switches' values live; each can be moved to a scratch key for tests.
struct ShellRoots {
    std::string explorer_root = "Software\\Classes";  // under HKEY_CURRENT_USER
    std::string taskmgr_key =
        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\taskmgr.exe";
    std::string autostart_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";  // under HKEY_CURRENT_USER
    bool machine = true;  // taskmgr_key lies under HKEY_LOCAL_MACHINE, else under HKEY_CURRENT_USER
    // The folder of the copy that the Debugger value names; empty for the machine's
    // "%ProgramFiles%\Varnoke". Never set beside a machine-wide key.
    std::string taskmgr_copy_folder;
    bool operator==(const ShellRoots&) const = default;
};

// The roots with "--explorer-root", "--taskmgr-root" (the key above "taskmgr.exe", under
// HKEY_CURRENT_USER; with it "--taskmgr-copy-folder") and "--autostart-key" applied.
ShellRoots shell_roots(const std::vector<std::string>& args);

// The Task Manager copy: Windows starts whatever the machine-wide Debugger value names, for every
// user, administrators too, so the value names a copy of the program in a folder that only
// administrators can change, never the user's own program file.
constexpr std::string_view taskmgr_copy_name = "varnoke.exe";

// Where the copy lives: taskmgr_copy_name in the roots' copy folder, or in "Varnoke" in the
// machine's programs folder; none when Windows names no such folder.
std::optional<std::string> taskmgr_copy_file(const ShellRoots& roots);

// The file a new Debugger value may name: taskmgr_copy_name in copy_folder, unless that folder
// is not a full local path (a drive's, or "/..." on Linux) made of plain names (no "." or "..")
// or is, or lies inside, one of the folders the user can change (letter case ignored); none then.
std::optional<std::string> debugger_program_file(std::string_view copy_folder,
                                                 const std::vector<std::string>& user_folders);

// The folders the signed-in user can change: their profile, application data, local
// application data and temporary folder (as the environment names them) and the folder of the
// program file.
std::vector<std::string> user_changeable_folders(std::string_view program_path);

// Whether a file is a release of this program: the copy is checked after it is written and
// before any value names it.
using ProgramSignatureCheck = std::function<bool(const std::string& path)>;

// Whether a Debugger value names this program: lower-cased, it contains the lower-cased path.
// An empty or blank path names nothing.
bool debugger_names_program(std::string_view debugger, std::string_view program_path);

// The Explorer verb's texts for a program path.
std::string explorer_icon_text(std::string_view program_path);
std::string explorer_command_text(std::string_view program_path);

// Whether the Debugger value names the Task Manager copy, or the program file itself (as older
// versions wrote it).
bool taskmgr_debugger_is_ours(const ShellRoots& roots, std::string_view program_path);

// On: the program file is copied to the Task Manager copy (not through links; written under
// another name first, and put in place only when signed_ok passes it; then checked again), a
// foreign Debugger is kept aside under "Varnoke kept Debugger", and Debugger names the copy. A
// Debugger that cannot be read as text (another type, too long) stops the change; a copy that no
// value names is taken away again. A copy in place of a newer version (its version resource)
// than the program file stays, and nothing is changed. Off: the kept value goes back, or ours is deleted; then the
// copy, and its folder when nothing else is in it, go. Nothing is written with an empty program
// path. signed_ok is not used when off. The caller reads the state again afterwards.
void set_taskmgr_replacement(const ShellRoots& roots, bool on, std::string_view program_path,
                             const ProgramSignatureCheck& signed_ok);

// For a launch with administrator rights: while the Debugger value is ours, a value that names
// the program file itself, or a copy that differs from the program file, is written again as
// turning on writes it; never over a newer version.
void refresh_taskmgr_copy(const ShellRoots& roots, std::string_view program_path,
                          const ProgramSignatureCheck& signed_ok);

bool explorer_verb_present(std::string_view explorer_root);

// Writes (on) or deletes (off) the verb for files and then for folders; the first failure ends
// the change. Nothing is written with an empty program path.
void set_explorer_verb(std::string_view explorer_root, bool on, std::string_view program_path);

// Whether the value "Varnoke" under HKCU\autostart_key reads as REG_SZ within 2,048 bytes.
bool autostart_value_present(std::string_view autostart_key);

// On: creates HKCU\autostart_key when needed and sets "Varnoke" to data as REG_SZ. Off: deletes
// "Varnoke" (already gone counts as done); data is ignored. True when it failed.
bool set_autostart(std::string_view autostart_key, bool on, std::string_view data);

// What the installer and updater ask of the program.
enum class InstallHook : uint8_t { Install, Updated, Obsolete, Uninstall };

// The switches' part of a hook: install turns the Explorer verb on; updated writes it again
// for the new program file when it is on; uninstall removes the verb and our Task Manager
// replacement (another tool's Debugger stays) and the start with Windows value. Failures are
// ignored.
void apply_install_hook(InstallHook hook, std::string_view program_path, const ShellRoots& roots);
