#pragma once
// Whose a process is and how high its rights go, as its token tells, and whether the rights the
// user has without elevation reach it. Anything any program of the user could have asked for
// (a rule in the user's data folder) acts only on processes within that reach, even when this
// program runs elevated.

#include <cstdint>
#include <string>

#include "base/process_id.h"
#include "base/result.h"

// Integrity levels: the last sub-authority of a token's integrity label.
inline constexpr uint32_t low_integrity = 0x1000;
inline constexpr uint32_t medium_integrity = 0x2000;
inline constexpr uint32_t high_integrity = 0x3000;
inline constexpr uint32_t system_integrity = 0x4000;

struct TokenRights {
    std::string user;        // the account's SID ("S-1-5-21-…"); Linux: the real user id
    bool elevated = false;   // administrator rights (Linux: the effective user is root)
    uint32_t integrity = 0;  // Linux has none: every process reads as medium
    bool operator==(const TokenRights&) const = default;
};

// Windows' TOKEN_ELEVATION_TYPE.
enum class ElevationType : uint32_t { Default = 1, Full = 2, Limited = 3 };

// The rights the user has without elevation, from this program's own token: that token itself,
// unless it is the elevated half of a split token (Full), whose linked limited token then tells
// them (none read: unknown). With no split token (User Account Control off, or the built-in
// Administrator) every program of the user runs with the same rights as this one.
Result<TokenRights> unelevated_rights(const TokenRights& own, ElevationType type,
                                      const Result<TokenRights>& linked);

// The rights of the user at the desktop: the desktop shell's token where user_rights_source
// picks it (another account's shell, or no split token), else unelevated_rights over this
// program's own token. Linux: the real user, elevated only when that is root.
Result<TokenRights> user_own_rights();

// The rights of the process with this identity, read through a handle with the least right to
// query it (PROCESS_QUERY_LIMITED_INFORMATION) and its token. A process whose token Windows will
// not show (a SYSTEM one, to a program that is not elevated) gives its error.
Result<TokenRights> process_token_rights(const ProcessId& id);

enum class UserReach : uint8_t {
    Reached,
    OwnUnknown,       // this program's own rights could not be read
    Unreadable,       // the process's rights could not be read
    OtherAccount,
    Elevated,         // elevated, where the user's own programs are not
    AboveIntegrity,   // a higher integrity level than the user's own programs
};

struct Reach {
    UserReach verdict = UserReach::Reached;
    uint32_t error = 0;  // OwnUnknown and Unreadable: the error code of the read that failed
    bool operator==(const Reach&) const = default;
};

// Whether the user's own rights reach a process: same account, not elevated unless the user's
// own programs are, and no higher integrity level than theirs.
Reach user_reach(const Result<TokenRights>& own, const Result<TokenRights>& target);

// user_reach over what user_own_rights and process_token_rights read now.
Reach reach_of(const ProcessId& id);
