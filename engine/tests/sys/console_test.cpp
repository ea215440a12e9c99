// Where a console mode's output goes once the program attached to its parent's console.
#include "sys/console.h"

#include <gtest/gtest.h>

TEST(ConsoleStreams, ReopenedOnTheConsoleUnlessRedirected) {
    using K = StreamKind;
    struct Case {
        const char* start;  // how the program was started
        K before;           // the handle before attaching (after attaching, an empty one is the console's)
        bool runtime_descriptor;
        bool attached;
        bool reopen;
    };
    const Case cases[] = {
        {"typed in cmd or PowerShell", K::None, false, true, true},
        {"typed, the runtime's stream numbered yet bound to nothing", K::None, true, true, true},
        {"given the console's own handle", K::Console, true, true, true},
        {"> file", K::File, true, true, false},
        {"| more", K::Pipe, true, true, false},
        {"> NUL", K::Device, true, true, false},
        {"a file handle the runtime did not take", K::File, false, true, true},
        {"from Explorer: no console to attach to", K::None, false, false, false},
        {"redirected, no console", K::Pipe, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reopen_on_console(c.before, c.runtime_descriptor, c.attached), c.reopen) << c.start;
}
