#pragma once
// The "--dump" console mode: one sample of the PC as plain text, for support and checking.

#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "cards/signature.h"
#include "processes/processes.h"
#include "processes/snapshot.h"

// Takes two samples a second apart and prints the second; with "--check", the signature of
// each program file under its app line. Gives 0, 1 when standard output fails, or 2 (with the
// usage) for any other argument.
int run_dump(const std::vector<std::string>& args);

// One signature check of "--check" and the milliseconds it took.
struct TimedCheck {
    SignatureCheck check;
    double ms = 0;
};
using FileChecker = std::function<TimedCheck(const std::string& path)>;

// What the explanation of a program that is not responding needs besides the snapshot.
struct HangContext {
    bool elevated = false;  // this process runs with administrator rights
    uint64_t now = 0;       // file time
};

// The listing of one snapshot, each line ended by a line feed. The times are the durations of
// the two samples in milliseconds. With a checker, each program file not checked before in
// this listing (paths compared lower-cased) gets a "signature:" line after its app line.
std::string dump_text(const Snapshot& snapshot, const CardLibrary& cards, double first_ms, double second_ms,
                      const HangContext& hang, const FileChecker& check_file = {});

// Text from other programs made safe to print: each control character becomes a blank (a line
// feed or an escape sequence would break the listing or drive the terminal).
std::string printable(std::string_view text);

// A name of more than `longest` characters cut to its first `kept` characters and "…".
std::string cut_name(std::string_view name, size_t longest, size_t kept);

// The GPU figure of the whole-PC line: "not reported", "12%" or "12% (3 processes hidden by
// Windows)".
std::string gpu_text(const Snapshot& snapshot);

// What follows a member's pid: "", " paused", " priority high", " paused, priority low".
std::string member_state_text(bool paused, PriorityClass priority);
