// varnoke-setup: installs Varnoke for the signed-in user from the package it carries, without
// administrator rights and without questions, updates an older installation or repairs one of
// the same version, then starts Varnoke. A small window says it is at work meanwhile. "--quiet"
// shows no window and no message when it fails.
// Exit codes: 0 installed, 1 failed (nothing of an older installation was lost).

#include <algorithm>
#include <optional>

#include "settings/installer.h"
#include "sys/console.h"
#include "sys/env.h"
#include "sys/instance.h"
#include "sys/own_file.h"
#include "sys/working_window.h"

namespace {

Result<SetupAction> install() {
    // Its own file, wherever the user saved it: through links and cloud folders alike.
    const Result<std::string> image = read_own_file(program_file_path());
    if (!image) return Error{"This setup could not read itself: " + image.error().message, image.error().code};
    const Result<SetupPayload> payload = parse_setup_payload(*image);
    if (!payload) return payload.error();
    const Result<InstallPlaces> places = this_user_install_places();
    if (!places) return places.error();
    return run_setup(*image, *payload, *places);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = program_arguments(argc, argv);
    const bool quiet = std::find(args.begin(), args.end(), "--quiet") != args.end();
    std::optional<WorkingWindow> working;
    if (!quiet) working.emplace("Installing Varnoke…");
    const Result<SetupAction> done = install();
    working.reset();
    if (done) return 0;
    if (!quiet) show_error_message("Varnoke was not installed. " + failure_text(done.error()));
    return 1;
}
