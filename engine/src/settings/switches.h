#pragma once
// The three switches that live in Windows' registry: the Explorer menu entry, the Task Manager
// replacement (and start with Windows, beside them). Nothing is kept here: every read goes to
// the registry.

#include <cstdint>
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
    bool operator==(const ShellRoots&) const = default;
};

// The roots with "--explorer-root", "--taskmgr-root" (the key above "taskmgr.exe", under
// HKEY_CURRENT_USER) and "--autostart-key" applied.
ShellRoots shell_roots(const std::vector<std::string>& args);

// Whether a Debugger value names this program: lower-cased, it contains the lower-cased path.
// An empty or blank path names nothing.
bool debugger_names_program(std::string_view debugger, std::string_view program_path);

// The Explorer verb's texts for a program path.
std::string explorer_icon_text(std::string_view program_path);
std::string explorer_command_text(std::string_view program_path);

bool taskmgr_debugger_is_ours(const ShellRoots& roots, std::string_view program_path);

// On: a foreign Debugger is kept aside under "Varnoke kept Debugger" before ours is written; a
// Debugger that cannot be read as text (another type, too long) stops the change. Off: the kept
// value goes back, or ours is deleted. Nothing is written with an empty program path. The
// caller reads the state again afterwards.
void set_taskmgr_replacement(const ShellRoots& roots, bool on, std::string_view program_path);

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
