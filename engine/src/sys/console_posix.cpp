#include "sys/console.h"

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
