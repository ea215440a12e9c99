#pragma once
// --act and --log: one action on a process or its app line, an undo of a logged action, or the
// action log listed, from a console. Same checks, operations, wording and log as the window.
//
// Exit codes: 0 done (or listed, or a dry run); 1 nothing reached, nothing to undo, no such
// process or entry; 2 a wrong command; 3 not offered; 4 needs --yes; 5 failed on some processes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/carry_out.h"

using ConsoleOut = std::function<void(std::string_view)>;

// Runs the mode over the arguments (without the program name); prints through out. A --data-dir
// without a folder, or a word that listing does not take, gets the usage on standard error and 2.
uint32_t run_act_command(const std::vector<std::string>& args, bool elevated, const ConsoleOut& out);

// The same, printing to standard output.
uint32_t run_act_command(const std::vector<std::string>& args, bool elevated);

// "End", "End with what it started", "Pause", ...
std::string_view action_title(ActionKind kind);

// "Not known", "Safe to end", "End with care", "Leave it running".
std::string_view verdict_title(EndVerdict verdict);

// "Resume", "Restore priority", ... ; none for an entry without undo.
std::optional<std::string_view> undo_verb(const UndoData& undo);

// Prints the result, where it was logged and how to undo it; gives the exit code.
uint32_t print_outcome(const ConsoleOut& out, const ActionLog& log, const ActionSummary& summary);

// What a console safe stop acts on.
struct ConsoleSafeStop {
    std::string label;
    std::string image;
    std::vector<ProcessId> targets;
    std::optional<ProcessId> restart_target;
    std::string recovery;
    uint64_t wait_seconds = 10;
    bool yes = false;
};

// Asks the windows to close and waits, looking every 250 ms (context.ops: the clock, the look,
// the close request); sleep_ms waits. Gives the exit code.
uint32_t console_safe_stop(ActionContext& context, const ConsoleOut& out, const ConsoleSafeStop& stop,
                           const std::function<void(uint32_t)>& sleep_ms);

// The wait of --wait: 10 when missing or not a number, at most 120.
uint64_t safe_stop_wait_option(const std::vector<std::string>& args);
