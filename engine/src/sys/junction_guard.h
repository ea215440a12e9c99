#pragma once
// Windows' guard against junctions that ordinary users made (the redirection trust mitigation):
// a process that turns it on follows no junction created without administrator rights. An
// elevated copy turns it on, so that a junction any program of the user plants in a folder the
// user can write does not lead the copy's administrator rights elsewhere.

#include <cstdint>

enum class JunctionGuard : uint8_t { NotWanted, On, Refused };

struct JunctionGuardOutcome {
    JunctionGuard state = JunctionGuard::NotWanted;
    uint32_t windows_build = 0;  // 0 where it could not be read (and on Linux)
    uint32_t error = 0;          // Refused: Windows' error code
};

// Reads Windows' build and, elevated, turns the guard on for this process. Windows 11 has it and
// Windows 10 was given it by its updates; where it is missing the call fails harmlessly
// (Refused), so every build tries it. Linux: NotWanted.
JunctionGuardOutcome guard_against_user_junctions(bool elevated);
