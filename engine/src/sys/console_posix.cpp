#include "sys/console.h"

#include <signal.h>

#include <cstdio>

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

void attach_parent_console() {}

bool standard_output_failed() { return std::fflush(stdout) != 0 || std::ferror(stdout) != 0; }

void prepare_console_output() {}

void restore_console_output() {}

namespace {

sigset_t mask_before_hold;

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

StopHold::StopHold() {
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, &mask_before_hold);
}

// A signal that came meanwhile is delivered as the mask comes back, before this returns.
StopHold::~StopHold() { pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr); }
