// The program's entry: collects the arguments and picks the road a launch takes.

#include <cstdio>

#include "console/arguments.h"
#include "console/console_modes.h"
#include "console/install_hooks.h"
#include "console/sensor_setup_step.h"
#include "sys/console.h"
#include "sys/elevation.h"
#include "sys/junction_guard.h"
#include "window/shell/window.h"

int main(int argc, char** argv) {
    // Before the first file is opened on any road an elevated copy takes.
    guard_against_user_junctions(is_elevated());
    // After a Task Manager launch the Task Manager's own arguments are dropped.
    const std::vector<std::string> args = launch_arguments(program_arguments(argc, argv));
    if (const std::optional<InstallHook> hook = find_install_hook(args)) {
        run_install_hook(*hook, args);
        return 0;
    }
    if (is_sensor_setup_step(args)) return run_sensor_setup_step(args);
    if (const std::optional<ConsoleLaunch> console = find_console_mode(args)) {
        const int code = run_console_mode(*console, args);
        std::fflush(stdout);
        return code;
    }
    return run_window(argc, argv, args);
}
