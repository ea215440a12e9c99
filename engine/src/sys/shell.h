#pragma once
// Opening a file, a folder or a web address the way the desktop does. Windows' own program for
// it is named by its full path in the Windows folder, never by a bare name that Windows would
// look up where the user's programs can plant one; an elevated copy starts it as a child of the
// desktop shell, with the user's own rights, so that no handler the user's programs registered
// runs with ours.

#include <optional>
#include <string>

#include "base/result.h"

enum class OpenKind : uint8_t {
    Text,          // a file the program wrote (a saved report): read as text whatever its name ends in
    Folder,        // a folder, in File Explorer
    InFolder,      // a file, shown selected in its folder
    WebAddress,    // an http or https address, in the browser
};

// A program started by its full path, with its whole command line.
struct OpenCommand {
    std::string program;
    std::string command_line;
    bool operator==(const OpenCommand&) const = default;
};

// What starts for an open: Notepad from the system folder for text; File Explorer from the
// Windows folder for a folder, a file to select or a web address. None for an empty target, a
// target with a double quotation mark or a control character, and an address that is not http
// or https (compared in any case) with a host.
std::optional<OpenCommand> open_command(OpenKind kind, const std::string& target, const std::string& windows_folder,
                                        const std::string& system_folder);

// Starts the open_command of the target with the Windows and system folders that Windows gives,
// as start_helper_as_user does: never with administrator rights, refused when there is no
// desktop shell to start it under. The started program's pid. The stand-in hands the target (a
// folder for InFolder) to xdg-open, never through a shell.
Result<uint32_t> shell_open(OpenKind kind, const std::string& target);
