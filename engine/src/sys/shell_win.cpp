#include "sys/shell.h"

#include "sys/process_control.h"
#include "sys/system.h"

Result<uint32_t> shell_open(OpenKind kind, const std::string& target) {
    const std::optional<OpenCommand> command = open_command(kind, target, windows_folder(), system_folder());
    if (!command) return Error{"Varnoke does not open that.", 0};
    // Not elevated, it starts with our rights, which are the user's.
    const Result<uint32_t> started = start_helper_as_user(command->program, command->command_line, std::nullopt);
    if (!started) return Error{"Windows could not open it with your own rights.", started.error().code};
    return started;
}
