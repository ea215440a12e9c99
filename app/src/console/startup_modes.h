#pragma once
// The "--startup-list" and "--startup-turn" console modes: what starts with Windows, grouped
// as the Startup page groups it, and switching one entry, only ever inside a test key.

#include <cstdint>
#include <string>
#include <vector>

#include "startup/startup_items.h"
#include "startup/startup_system.h"

// The listing: per group a heading with its count, then per entry its state, display name,
// kind and maker, and its id on a line of its own.
std::string startup_list_text(const std::vector<StartupItem>& items);

// The keys to read: those under the --startup-root value, else the real ones.
StartupKeys startup_console_keys(const std::vector<std::string>& args);

// What --startup-turn prints and its exit code: 0 switched, 1 Windows refused, 2 a missing or
// malformed argument, 3 outside a test key. now is the file time written into an off value.
struct StartupTurnOutcome {
    std::string text;
    int code = 0;
};
StartupTurnOutcome startup_turn(const std::vector<std::string>& args, bool elevated, uint64_t now,
                                const StartupSystem& system = {});

int run_startup_list(const std::vector<std::string>& args);
int run_startup_turn(const std::vector<std::string>& args);
