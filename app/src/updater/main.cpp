// varnoke-updater: waits for Varnoke to end, checks the downloaded package again, puts it in
// place of the program file (the old one comes back when that fails, and the package's record
// then says why), runs the new version's "--hook-updated" and, when asked, starts it with the
// arguments it was given. The package is held open against any change from its check until the
// new version has started; a second updater for the same package waits until the first is done.
// Exit codes: 0 done, 1 the package was refused or could not be put in place, 2 bad arguments.

#include <chrono>
#include <optional>
#include <thread>

#include "settings/update_manager.h"
#include "sys/console.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"

namespace {

// Two launches close together can each start an updater for the same package: they take
// turns, and the later one finds the package already gone. The earlier may wait a minute for
// the program and another for the new version's hook.
constexpr int turn_attempts = 1500;
constexpr auto turn_wait = std::chrono::milliseconds(100);

std::optional<FileLock> wait_for_turn(const std::string& package) {
    for (int attempt = 0; attempt < turn_attempts; ++attempt) {
        if (Result<FileLock> lock = try_lock_file(package + ".lock")) return std::move(*lock);
        std::this_thread::sleep_for(turn_wait);
    }
    return std::nullopt;
}

void start(const std::string& program, std::vector<std::string> arguments, bool wait) {
    arguments.insert(arguments.begin(), program);
    const Result<uint32_t> started = start_process(program, quote_command_line(arguments), parent_folder(program), false);
    if (started && wait) (void)wait_for_process_end(*started, 60'000);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<UpdaterArguments> a = parse_updater_command(program_arguments(argc, argv));
    if (!a) return 2;
    const std::optional<FileLock> turn = wait_for_turn(a->package);
    if (!turn) return 1;
    if (!wait_for_process_end(a->pid, 60'000)) {
        staged_package_failed(a->package, "Varnoke did not end in time, so the new version was not put in place");
        return 1;
    }
    UpdateRelease release;
    release.package = a->package;
    release.size = a->size;
    release.sha256 = a->sha256;
    // The package's record goes or says why before the program starts again, so that a restart
    // never tries the same package twice.
    const Result<void> done = put_package_in_place(a->package, a->target, release, signed_by_release_signer, [&a] {
        staged_package_put_in_place(a->package);
        start(a->target, {"--hook-updated"}, true);
        if (a->restart) start(a->target, a->arguments, false);
    });
    // A refused package leaves the old version, which starts again when a restart was asked.
    if (!done) {
        staged_package_failed(a->package, done.error().message);
        if (a->restart) start(a->target, a->arguments, false);
    }
    return done ? 0 : 1;
}
