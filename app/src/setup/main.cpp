// varnoke-setup: installs Varnoke for the signed-in user from the package it carries, without
// administrator rights and without questions, updates an older installation or repairs one of
// the same version, then starts Varnoke. "--quiet" shows no message when it fails.
// Exit codes: 0 installed, 1 failed (nothing of an older installation was lost).

#include <algorithm>

#include "settings/installer.h"
#include "sys/console.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/instance.h"

namespace {

Result<SetupAction> install() {
    const Result<std::string> image = read_file_shared(program_file_path());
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
    const Result<SetupAction> done = install();
    if (done) return 0;
    if (!quiet) show_information_message("Varnoke was not installed. " + done.error().message);
    return 1;
}
