#pragma once
// The user's own lower rights, for access checks by the Windows halves (*_win.cpp only).

#include <optional>

#include "sys/win.h"

// The split token's linked token (the rights the user has without elevation), duplicated for
// access checks; null without one or when Windows will not give it.
UniqueHandle user_identity_token();

// The rights the identity gets to an object with this security descriptor when it asks for
// `access` (MAXIMUM_ALLOWED: all it may have): 0 when refused; none when the check fails.
std::optional<DWORD> access_granted(PSECURITY_DESCRIPTOR descriptor, HANDLE identity, DWORD access,
                                    GENERIC_MAPPING mapping);
