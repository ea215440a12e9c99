// The program's entry: collects the arguments and picks the road a launch takes.

#include <cstdio>

#include "console/arguments.h"
#include "console/console_modes.h"
#include "console/install_hooks.h"
#include "console/sensor_setup_step.h"
#include "settings/admin_options.h"
#include "sys/console.h"
#include "sys/elevation.h"
#include "sys/junction_guard.h"
#include "sys/system_stops.h"
#include "window/shell/window.h"

int main(int argc, char** argv) {
    // On every road: a file-size limit fails a write, which is said and cut back, never the process.
    ignore_file_size_signal();
    // Before the first file is opened on any road an elevated copy takes.
    guard_against_user_junctions(is_elevated());
    // After a Task Manager launch the Task Manager's own arguments are dropped.
    const std::vector<std::string> given = launch_arguments(program_arguments(argc, argv));
    // Any program of the user can ask for the permission prompt with any arguments: one filter
    // before every road. A hook or console mode with an option left out does not run at all.
    const TakenArguments taken = taken_arguments(admin_kind(), given, windows_user_rights());
    if (const std::optional<InstallHook> hook = find_install_hook(given)) {
        if (!taken.refused.empty()) return refuse_console_road(taken.refused);
        run_install_hook(*hook, taken.args);
        return 0;
    }
    if (is_sensor_setup_step(given)) return run_sensor_setup_step(given);
    if (const std::optional<ConsoleLaunch> console = find_console_mode(given)) {
        if (!taken.refused.empty()) return refuse_console_road(taken.refused);
        const int code = run_console_mode(*console, taken.args);
        std::fflush(stdout);
        return code;
    }
    return run_window(argc, argv, taken);
}
