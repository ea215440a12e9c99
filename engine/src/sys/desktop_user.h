#pragma once
// Whose rights count as the user's own to an elevated copy, from what its token and the desktop
// shell's say.

#include <cstdint>

// Whose rights are "the user's own" to an elevated copy: the person at the desktop, as the
// desktop shell's token tells. A standard user gets the credentials prompt, so the copy may run
// as an administrator whose linked token is not the user's at all.
enum class ShellToken : uint8_t { None, Unreadable, Read };  // no shell runs; it runs, token unread
struct DesktopUserReading {
    bool elevated = false;          // this process's token
    uint32_t elevation_type = 1;    // its TokenElevationType (1 default, 2 full, 3 limited)
    ShellToken shell = ShellToken::None;
    bool shell_same_account = true;  // Read: the shell runs as our account
    bool shell_elevated = false;     // Read: the shell's token is elevated
};
// Ours: no lower rights to check (not elevated, or the desktop's programs run elevated too);
// Linked: our split token's linked token; Shell: the shell's token; Unknown: nothing tells them,
// so every check refuses.
enum class UserRightsSource : uint8_t { Ours, Linked, Shell, Unknown };
UserRightsSource user_rights_source(const DesktopUserReading& reading);
