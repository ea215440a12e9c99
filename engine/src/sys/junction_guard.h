#pragma once
// Windows' guard against junctions that ordinary users made (the redirection trust mitigation):
// a process that turns it on follows no junction created without administrator rights. An
// elevated copy turns it on, so that a junction any program of the user plants in a folder the
// user can write does not lead the copy's administrator rights elsewhere.

#include <cstdint>

// Windows 11 (build 22000 on) has it, and Windows 10 22H2 (build 19045) was given it by its
// updates. On a build that lacks it the call fails harmlessly, so the earliest one is tried.
inline constexpr uint32_t first_junction_guard_build = 19045;

// Whether to turn it on: only when elevated (the junctions the user makes lead a copy with the
// user's own rights only where the user may go anyway) and on a Windows that has it.
bool junction_guard_wanted(uint32_t windows_build, bool elevated);

enum class JunctionGuard : uint8_t { NotWanted, On, Refused };

struct JunctionGuardOutcome {
    JunctionGuard state = JunctionGuard::NotWanted;
    uint32_t windows_build = 0;  // 0 where it could not be read (and on Linux)
    uint32_t error = 0;          // Refused: Windows' error code
};

// Reads Windows' build and turns the guard on for this process when junction_guard_wanted says
// so. Linux: NotWanted.
JunctionGuardOutcome guard_against_user_junctions(bool elevated);
