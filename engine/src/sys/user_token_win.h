#pragma once
// The user's own lower rights, for access checks by the Windows halves (*_win.cpp only).

#include <cstddef>
#include <optional>
#include <vector>

#include "sys/desktop_user.h"
#include "sys/win.h"

// Whose rights are the user's own (user_rights_source over this process's token and the desktop
// shell's), with the shell's token where it was read.
struct DesktopUser {
    bool elevated = true;
    UserRightsSource source = UserRightsSource::Unknown;
    UniqueHandle shell_token;  // TOKEN_QUERY | TOKEN_DUPLICATE
};
DesktopUser read_desktop_user();

// The token of the rights the user has without elevation (the shell's, or the split token's
// linked one, as user_rights_source picks), duplicated for access checks; null where there are
// no lower rights, or when Windows will not give it.
UniqueHandle user_identity_token();

// The account a token runs as (its user's SID); none when it cannot be read.
std::optional<std::vector<std::byte>> token_user_sid(HANDLE token);

// The rights the identity gets to an object with this security descriptor when it asks for
// `access` (MAXIMUM_ALLOWED: all it may have): 0 when refused; none when the check fails.
std::optional<DWORD> access_granted(PSECURITY_DESCRIPTOR descriptor, HANDLE identity, DWORD access,
                                    GENERIC_MAPPING mapping);
