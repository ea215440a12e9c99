#pragma once
// Why a program is not responding, in plain words: a classification of its wait chain, the
// short note of its row and the two-sentence explanation of its detail panel and of --dump.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processes/grouping.h"
#include "processes/waitchain.h"

struct HangKind {
    enum Kind : uint8_t {
        Busy = 0,
        WaitingOnProcess = 1,
        WaitingOnOwnThread = 2,
        Deadlock = 3,
        Network = 4,
        NetworkDrive = 5,
        BlockedUnnamed = 6,
        Unknown = 7,
    };
    Kind kind = Unknown;
    uint32_t pid = 0;  // the other process: WaitingOnProcess, and Deadlock when found
    WaitObjectKind via = WaitObjectKind::Other;  // WaitingOnProcess: the last object on the way to it
    bool found = false;                          // Deadlock: another process is in the cycle

    bool operator==(const HangKind&) const = default;
};

HangKind hang_kind(const WaitChain& chain);

// The row note: "Not responding. Waiting for {name}." and the like. `found` is read only for
// Deadlock, `name` only for WaitingOnProcess and a found Deadlock.
std::string hang_note(HangKind::Kind kind, bool found, std::string_view name);

// The explanation of the chain of a process of the line `line_key`: what it waits on and how
// long it has not responded. `now` is a file time, as the chain's hung_since.
std::string hang_explanation(const std::vector<AppGroup>& lines, std::string_view line_key, const WaitChain& chain,
                             bool elevated, uint64_t now);

// The name under which `pid` is put into a sentence about the line `line_key`: the process's
// own name within that line, else its line's subtitle (outside Apps) or name; "another
// program" when no line holds it.
std::string process_name_by_pid(const std::vector<AppGroup>& lines, uint32_t pid, std::string_view line_key);

// The member of a line that its detail panel names when one of the line's windows does not
// respond: none for a line of one member, or when the line's own recorded member hangs (the
// panel then speaks of it); else the first member, in line order, with a hung window.
const ProcessInfo* pick_hung_member(const AppGroup& line);
