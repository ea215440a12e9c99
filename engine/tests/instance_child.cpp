// Helper program of the single-instance tests: a running copy of the program without a window.
//   instance_child <folder> <version> <modified>
//       claims the single instance of <folder> as a build of that version and program-file time
//       (exit code 3 when it cannot), then appends each request it receives to
//       <folder>/requests.txt as one line "page=<page> locked=<path> take-over=<0|1>". A take-over
//       ends it the way the program shuts down: instance.txt removed, objects closed, the line
//       "ended" appended, exit code 0.
#include <cstdio>
#include <fstream>
#include <string>

#include "base/text.h"
#include "settings/instance.h"
#include "sys/console.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "utf8_paths.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = program_arguments(argc, argv);  // UTF-8 on Windows too
    if (args.size() != 3) return 2;
    const std::string folder = args[0];
    InstanceLaunch launch;
    launch.folder = folder;
    launch.stamp = {args[1], parse_whole_number<uint64_t>(args[2]).value_or(0)};
    launch.self = {own_process_id(), launch.stamp, own_program_path()};
    launch.started_at_sign_in = true;  // no requests of its own
    // Held as the program holds it: the claim's lock lies inside the held folder.
    if (!hold_data_folder(folder)) return 2;
    std::unique_ptr<InstanceClaim> claim = claim_single_instance(launch);
    // As the program does: no request file is cleared after the claim, since the claim has
    // cleared a stale one before its record invited new requests.
    if (!claim) return 3;
    bool taken_over = false;
    run_instance_watcher(*claim, folder, launch.stamp, [&](const OpenRequest& request) {
        std::ofstream out(fs_path(join_path(folder, "requests.txt")), std::ios::app | std::ios::binary);
        out << "page=" << request.page.value_or("") << " locked=" << request.locked.value_or("")
            << " take-over=" << (request.take_over ? 1 : 0) << "\n";
        if (request.take_over) {
            taken_over = true;
            claim->stop_waiting();
        }
    });
    remove_instance_file_if_own(folder, own_process_id());
    claim.reset();
    std::ofstream(fs_path(join_path(folder, "requests.txt")), std::ios::app | std::ios::binary) << "ended\n";
    return taken_over ? 0 : 4;
}
