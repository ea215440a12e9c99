/*
 * Recognizes an installer hook in the first argument and applies it to this program's path and to
 * the shell roots taken from the arguments. After an update it also refreshes the uninstall
 * registration.
 */
#include "console/install_hooks.h"

#include "base/unicode.h"
#include "settings/installer.h"
#include "sys/env.h"

std::optional<InstallHook> find_install_hook(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    const std::string first = ascii_lower(args.front());
    if (first == "--hook-install") return InstallHook::Install;
    if (first == "--hook-updated") return InstallHook::Updated;
    if (first == "--hook-obsolete") return InstallHook::Obsolete;
    if (first == "--hook-uninstall") return InstallHook::Uninstall;
    return std::nullopt;
}

void run_install_hook(InstallHook hook, const std::vector<std::string>& args) {
    const std::string program = program_file_path();
    apply_install_hook(hook, program, shell_roots(args));
    // Only Updated refreshes the registration.
    if (hook == InstallHook::Updated) refresh_uninstall_registration(program);
}
