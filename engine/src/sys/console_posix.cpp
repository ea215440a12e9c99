#include "sys/console.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

void attach_parent_console() {}

void prepare_console_output() {}

void restore_console_output() {}
