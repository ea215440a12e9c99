/*
 * Writes console-mode text to standard output, flushing after each write.
 */
#include "console/console_output.h"

#include <cstdio>

void print_out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
