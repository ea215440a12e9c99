#include <cstdio>

#include "window/shell/window.h"

// A tree built without Qt (the Windows tree, the sanitizer tree) has no window.
int run_window(int, char**, const TakenArguments&) {
    std::fputs("This build of Varnoke has no window: it runs only its console modes.\n", stdout);
    std::fflush(stdout);
    return 1;
}
